// The feedback page: a category, an optional comment with its counter, and the send with its outcome.
// The report goes out on a worker thread over a plain transport (no access token); the outcome comes
// back on the main thread, also after the page has gone (then it is dropped).
#pragma once

#include "Regelaar/PaginaModel.h"

#ifndef Q_MOC_RUN
#include "Opslag/Instellingen.h"
#include "Verwerking/DictaatDiagnose.h"
#include "Verwerking/HTTPTransport.h"
#endif

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zegwerk::app {

class Achtergrond;

class FeedbackPagina : public PaginaModel {
    Q_OBJECT
    Q_PROPERTY(QStringList categorieen READ categorieen CONSTANT)
    Q_PROPERTY(int categorie READ categorie NOTIFY gewijzigd)
    Q_PROPERTY(QString tekst READ tekst WRITE zetTekst NOTIFY tekstVervangen)
    Q_PROPERTY(QString teller READ teller NOTIFY gewijzigd)
    Q_PROPERTY(bool teLang READ teLang NOTIFY gewijzigd)
    Q_PROPERTY(bool kanVersturen READ kanVersturen NOTIFY gewijzigd)
    Q_PROPERTY(QString toestand READ toestandNaam NOTIFY gewijzigd)
    Q_PROPERTY(QString foutTekst READ foutTekst NOTIFY gewijzigd)
    Q_PROPERTY(QString vraag READ vraag CONSTANT)
    Q_PROPERTY(QString toelichting READ toelichting CONSTANT)
    Q_PROPERTY(QString knopTekst READ knopTekst NOTIFY gewijzigd)
    Q_PROPERTY(QString verstuurdTekst READ verstuurdTekst CONSTANT)

  public:
    enum class Toestand { fout, invullen, bezig, verstuurd };

    struct Onderdelen {
        Achtergrond& achtergrond;
        // The settings and the last dictation's diagnosis at the moment of sending.
        std::function<std::pair<ZegwerkInstellingen, std::optional<DictaatDiagnose>>()> omgeving;
        std::function<std::shared_ptr<HTTPTransport>()> maakTransport;
        std::string build;
        std::string os;
    };

    explicit FeedbackPagina(Onderdelen onderdelen, QObject* ouder = nullptr);

    QStringList categorieen() const;
    int categorie() const { return categorie_; } // -1: none chosen
    QString tekst() const { return tekst_; }
    void zetTekst(const QString& tekst);
    QString teller() const;
    bool teLang() const;
    bool kanVersturen() const;
    Toestand toestand() const { return toestand_; }
    QString toestandNaam() const;
    QString foutTekst() const { return fout_; }
    QString vraag() const;
    QString toelichting() const;
    QString knopTekst() const;
    QString verstuurdTekst() const;

    Q_INVOKABLE void kiesCategorie(int index);
    Q_INVOKABLE void verstuur();

  signals:
    void gewijzigd();
    // The comment was emptied after a send.
    void tekstVervangen();

  private:
    void naInvullen();

    Onderdelen d_;
    int categorie_ = -1;
    QString tekst_;
    Toestand toestand_ = Toestand::invullen;
    QString fout_;
};

} // namespace zegwerk::app
