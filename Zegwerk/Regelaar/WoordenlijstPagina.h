// The word-list page: the list as text, one term per line, stored at every change of the text.
//
// Storing a list prunes the spoken variants, origin and count of every term no longer listed, so a term
// mistyped for a moment ("Korbelin" → "Korbelinx" → "Korbelin") would lose them for good. The page keeps
// what the pruning took during this visit and gives it back when the term is typed again.
#pragma once

#include "Regelaar/PaginaModel.h"

#ifndef Q_MOC_RUN
#include "Regelaar/Regelaar.h"
#endif

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zegwerk::app {

class Regelaar;

class WoordenlijstPagina : public PaginaModel {
    Q_OBJECT
    Q_PROPERTY(QString tekst READ tekst WRITE zetTekst NOTIFY tekstVervangen)
    Q_PROPERTY(QString uitleg READ uitleg NOTIFY uitlegGewijzigd)

  public:
    explicit WoordenlijstPagina(Regelaar& regelaar, QObject* ouder = nullptr);

    QString tekst() const { return tekst_; }
    // The editor's text as typed: stores the terms it yields. Announces nothing, so the editor keeps
    // its cursor.
    void zetTekst(const QString& tekst);
    // "Een term per regel, maximaal 100. Nu: N." with N the stored count.
    QString uitleg() const;

    // The page came on screen: the text from the stored list.
    Q_INVOKABLE void laad();

  signals:
    // The text was replaced from the stored list (on showing, or after a change from elsewhere).
    void tekstVervangen();
    void uitlegGewijzigd();

  private:
    void bewaar();
    void neemOver();

    Regelaar& regelaar_;
    QString tekst_;
    bool getoond_ = false;
    // What pruning took during this visit, by the lower-cased term: the entry's own key and value.
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> vervangingen_;
    std::map<std::string, std::pair<std::string, WoordHerkomst>> herkomst_;
    std::map<std::string, std::pair<std::string, int64_t>> toepassingen_;
};

} // namespace zegwerk::app
