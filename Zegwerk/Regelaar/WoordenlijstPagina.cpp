/*
 * Keeps the stored word list in step with the editor's text. Each text change goes through bewaar,
 * which copies the settings, sets the words parsed from the text and applies the copy. Before
 * applying, bewaar runs the three per-term maps through houdEnGeefTerug: entries the copy lost
 * after zetWoorden go into the page's own maps, and remembered entries whose term is listed again
 * come back. A settings change from elsewhere reaches the page through the regelaar's gewijzigd
 * signal. Once laad has shown the page, neemOver then replaces the text with the stored list.
 */
#include "Regelaar/WoordenlijstPagina.h"

#include "Basis/Tekst.h"
#include "Opslag/Woordenlijst.h"
#include "Regelaar/Teksten.h"

#include <set>

namespace zegwerk::app {

namespace {

// The key under which terms count as the same: lower-cased, then NFC-normalised, so "Korbelin" and
// "korbelin" share one key.
std::string sleutel(std::string_view term) {
    return tekst::nfc(tekst::kleineLetters(term));
}

// Entries of `voor` that `na` lost go into `bewaard`; remembered entries of listed terms that `na` lacks
// come back.
template <class V>
void houdEnGeefTerug(const TekstMap<V>& voor, TekstMap<V>& na,
                     std::map<std::string, std::pair<std::string, V>>& bewaard,
                     const std::set<std::string>& termen) {
    // Keyed by the normalised term, so a later loss of the same term under another casing replaces
    // the earlier one.
    for (const auto& [k, v] : voor)
        if (!na.contains(k)) bewaard[sleutel(k)] = {k, v};
    std::set<std::string> aanwezig;
    for (const auto& [k, v] : na)
        aanwezig.insert(sleutel(k));
    // An entry comes back only if its term is listed and no entry under any casing of it is
    // present. Restoring never adds a second key for one term.
    for (const auto& [s, kv] : bewaard)
        if (termen.contains(s) && !aanwezig.contains(s)) na.emplace(kv.first, kv.second);
}

} // namespace

WoordenlijstPagina::WoordenlijstPagina(Regelaar& regelaar, QObject* ouder)
    : PaginaModel(ouder), regelaar_(regelaar) {
    // Only settings changes matter. The text is replaced only after laad, so the page is never
    // overwritten before it has been on screen.
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap e) {
        if (e != Regelaar::Eigenschap::instellingen) return;
        emit uitlegGewijzigd();
        if (getoond_) neemOver();
    });
}

QString WoordenlijstPagina::uitleg() const {
    return QString::fromStdString(
        appTekst("Een term per regel, maximaal %lld. Nu: %lld.",
                 {static_cast<int64_t>(Woordenlijst::maximum),
                  static_cast<int64_t>(regelaar_.instellingen().woorden().size())}));
}

// Stores at once, so the list round-tripped through the text and the per-term maps are applied as
// on any edit.
void WoordenlijstPagina::laad() {
    tekst_ = QString::fromStdString(Woordenlijst::alsTekst(regelaar_.instellingen().woorden()));
    getoond_ = true;
    emit tekstVervangen();
    bewaar();
}

void WoordenlijstPagina::zetTekst(const QString& tekst) {
    // An unchanged text stores nothing.
    if (tekst == tekst_) return;
    tekst_ = tekst;
    bewaar();
}

void WoordenlijstPagina::bewaar() {
    // `voor` is read before pasInstellingenToe, so the lost entries are measured against the
    // settings as they stood before this edit.
    const ZegwerkInstellingen& voor = regelaar_.instellingen();
    ZegwerkInstellingen kopie = voor;
    kopie.zetWoorden(Woordenlijst::uitTekst(tekst_.toStdString()));
    std::set<std::string> termen;
    for (const auto& w : kopie.woorden())
        termen.insert(sleutel(w));
    houdEnGeefTerug(voor.vervangingen, kopie.vervangingen, vervangingen_, termen);
    houdEnGeefTerug(voor.herkomst, kopie.herkomst, herkomst_, termen);
    houdEnGeefTerug(voor.toepassingen, kopie.toepassingen, toepassingen_, termen);
    regelaar_.pasInstellingenToe(kopie);
}

void WoordenlijstPagina::neemOver() {
    const auto& lijst = regelaar_.instellingen().woorden();
    // A text that already yields the stored list is left alone, so the editor's own line layout
    // and cursor survive.
    if (Woordenlijst::uitTekst(tekst_.toStdString()) == lijst) return;
    tekst_ = QString::fromStdString(Woordenlijst::alsTekst(lijst));
    emit tekstVervangen();
    bewaar();
}

} // namespace zegwerk::app
