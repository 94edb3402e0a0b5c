/*
 * Keeps the state of the feedback form for QML. Editing the comment or choosing a category goes
 * through `naInvullen`, which resets a finished outcome and emits `gewijzigd`. `verstuur` builds
 * the report from the settings as they are at that moment, sets the state to `bezig` and runs the
 * send on `Achtergrond`. The outcome comes back on the main thread and sets the state to
 * `verstuurd` or `fout`.
 */
#include "Regelaar/FeedbackPagina.h"

#include "Regelaar/Achtergrond.h"
#include "Verwerking/Feedback.h"

#include <QPointer>

namespace zegwerk::app {

FeedbackPagina::FeedbackPagina(Onderdelen onderdelen, QObject* ouder)
    : PaginaModel(ouder), d_(std::move(onderdelen)) {}

QStringList FeedbackPagina::categorieen() const {
    QStringList uit;
    for (FeedbackCategorie c : alleFeedbackCategorieen)
        uit << QString::fromStdString(naam(c));
    return uit;
}

void FeedbackPagina::zetTekst(const QString& tekst) {
    // If the text is unchanged, no signal is emitted and the outcome of a finished send is kept.
    if (tekst == tekst_) return;
    tekst_ = tekst;
    naInvullen();
}

QString FeedbackPagina::teller() const {
    return QString::number(FeedbackMelding::lengte(tekst_.toStdString())) + "/" +
           QString::number(FeedbackMelding::maxTekst);
}

bool FeedbackPagina::teLang() const {
    return FeedbackMelding::lengte(tekst_.toStdString()) > FeedbackMelding::maxTekst;
}

bool FeedbackPagina::kanVersturen() const {
    // While the state is `bezig` or `verstuurd` no second send can start. After `verstuurd`, only
    // a new edit or choice enables the button again.
    return categorie_ >= 0 && !teLang() && toestand_ != Toestand::bezig && toestand_ != Toestand::verstuurd;
}

QString FeedbackPagina::toestandNaam() const {
    switch (toestand_) {
    case Toestand::fout:
        return QStringLiteral("fout");
    case Toestand::invullen:
        return QStringLiteral("invullen");
    case Toestand::bezig:
        return QStringLiteral("bezig");
    case Toestand::verstuurd:
        return QStringLiteral("verstuurd");
    }
    // Reached only for a value outside the enum.
    return {};
}

QString FeedbackPagina::vraag() const {
    return QString::fromStdString(FeedbackTekst::vraag());
}
QString FeedbackPagina::toelichting() const {
    return QString::fromStdString(FeedbackTekst::toelichting());
}
QString FeedbackPagina::verstuurdTekst() const {
    return QString::fromStdString(FeedbackTekst::verstuurd());
}
QString FeedbackPagina::knopTekst() const {
    return QString::fromStdString(toestand_ == Toestand::bezig ? FeedbackTekst::bezig()
                                                               : FeedbackTekst::verstuur());
}

void FeedbackPagina::kiesCategorie(int index) {
    // An index out of range is ignored and no signal is emitted.
    if (index < 0 || index >= static_cast<int>(alleFeedbackCategorieen.size())) return;
    categorie_ = index;
    naInvullen();
}

void FeedbackPagina::naInvullen() {
    // A new choice or edit clears the outcome of the last send, but not a send under way.
    if (toestand_ != Toestand::bezig) {
        toestand_ = Toestand::invullen;
        fout_.clear();
    }
    emit gewijzigd();
}

void FeedbackPagina::verstuur() {
    if (categorie_ < 0 || !kanVersturen()) return;
    auto [instellingen, diagnose] = d_.omgeving();
    auto melding = std::make_shared<FeedbackMelding>(
        alleFeedbackCategorieen[static_cast<std::size_t>(categorie_)], tekst_.toStdString(),
        FeedbackPlatform::mac, &instellingen, diagnose ? &*diagnose : nullptr, d_.build, d_.os);
    // The state is set before the job starts, so `kanVersturen` is already false if the button is
    // pressed twice.
    toestand_ = Toestand::bezig;
    emit gewijzigd();

    std::shared_ptr<HTTPTransport> transport = d_.maakTransport();
    // The pointer becomes null if the page is destroyed before the send ends; the outcome is then
    // dropped.
    QPointer<FeedbackPagina> zwak(this);
    d_.achtergrond.start<bool>(
        [melding, transport](std::stop_token stop) {
            // Runs on the worker thread. A failure comes back as an exception; the `true` only
            // fills the value type.
            FeedbackVersturen::verstuur(*melding, *transport, stop);
            return true;
        },
        [zwak](Uitkomst<bool> uitkomst) {
            if (!zwak) return;
            try {
                // Rethrows the exception from the worker here on the main thread.
                uitkomst.neem();
                zwak->categorie_ = -1;
                zwak->tekst_.clear();
                zwak->toestand_ = Toestand::verstuurd;
                // The `tekst` property is tied to this signal, so without it the view would still
                // show the old comment.
                emit zwak->tekstVervangen();
            } catch (const FeedbackFout& f) {
                zwak->toestand_ = Toestand::fout;
                zwak->fout_ = QString::fromStdString(f.melding());
            } catch (...) {
                zwak->toestand_ = Toestand::fout;
                zwak->fout_ = QString::fromStdString(FeedbackFout::geenVerbinding().melding());
            }
            // One `gewijzigd` signal covers the state, the error text and `kanVersturen` for every
            // outcome.
            emit zwak->gewijzigd();
        });
}

} // namespace zegwerk::app
