/*
 * Implements the settings window's view-models on top of the shared Regelaar. VensterModel turns
 * the page table from paginas() into sidebar rows and the chosen page. AlgemeenModel turns the
 * general page's settings into list indexes and strings and writes each change back through the
 * controller. SneltoetsOpnemerModel records a toggle shortcut from the key presses of a watched
 * window. Each model listens to Regelaar::gewijzigd and re-emits its own signal only for the
 * properties it shows. Settings are read from the controller on every call; AlgemeenModel caches
 * only the login state, its message and whether an update check is possible, and geopend()
 * refreshes them.
 */
#include "instellingen/Modellen.h"

#include "Regelaar/Teksten.h"
#include "Regelaar/Updates.h"
#include "platform/Inlogitem.h"
#include "platform/Toetsvertaling.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>

#include <algorithm>

namespace zegwerk::app {

using Tab = Regelaar::InstellingenTab;

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Finds the table row for a tab. A tab with no row falls back to the first page, so paginaBestand
// and paginaScrollt always name some page.
const PaginaInfo& info(Tab tab) {
    for (const PaginaInfo& p : paginas())
        if (p.tab == tab) return p;
    return paginas().front();
}

// Gives the position of `waarde` in a fixed array, or -1 when it is not there.
template <class T, std::size_t N> int indexVan(const std::array<T, N>& alle, T waarde) {
    auto it = std::find(alle.begin(), alle.end(), waarde);
    return it == alle.end() ? -1 : int(it - alle.begin());
}

constexpr const auto& alleNiveaus = alleOpschoonniveaus;
} // namespace

// ---- frame

QString KitTeksten::uitlegBij(const QString& rijTitel) const {
    // The string_view handed to appTekst points into `titel`, so the converted string must stay
    // alive for the whole call.
    const std::string titel = rijTitel.toStdString();
    return q(appTekst("Uitleg bij %@", {std::string_view(titel)}));
}

VensterModel::VensterModel(Regelaar& regelaar, QObject* ouder) : PaginaModel(ouder), regelaar_(regelaar) {
    // Only a change of the chosen tab is passed on; titels and symbolen are CONSTANT and never
    // need one.
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap e) {
        if (e == Regelaar::Eigenschap::gekozenTab) emit gekozenGewijzigd();
    });
}

QString VensterModel::lijstNaam() const {
    return q(appTekst("Pagina's"));
}

QStringList VensterModel::titels() const {
    QStringList uit;
    for (const PaginaInfo& p : paginas())
        uit << q(zegwerk::app::titel(p.tab));
    return uit;
}

QStringList VensterModel::symbolen() const {
    QStringList uit;
    for (const PaginaInfo& p : paginas())
        uit << QString::fromLatin1(p.symbool);
    return uit;
}

// Gives the chosen tab's position in paginas(). A tab with no row reads as 0, which agrees with
// info's fallback to the first page.
int VensterModel::gekozen() const {
    for (std::size_t i = 0; i < paginas().size(); ++i)
        if (paginas()[i].tab == regelaar_.gekozenTab()) return int(i);
    return 0;
}

QString VensterModel::titel() const {
    return q(zegwerk::app::titel(regelaar_.gekozenTab()));
}
QString VensterModel::paginaBestand() const {
    return QStringLiteral("qrc:/zegwerk/instellingen/") +
           QString::fromLatin1(info(regelaar_.gekozenTab()).bestand);
}
bool VensterModel::paginaScrollt() const {
    return info(regelaar_.gekozenTab()).scrollt;
}

// An index outside the table is ignored. The model emits nothing here; a new choice comes back
// through the controller's gekozenTab notice.
void VensterModel::kies(int index) {
    if (index < 0 || index >= int(paginas().size())) return;
    regelaar_.zetGekozenTab(paginas()[std::size_t(index)].tab);
}

// Example with the six pages of the table: from row 4, stap(+3) gives clamp(7, 0, 5) = 5, the last
// page. From row 0, stap(-1) stays at 0.
void VensterModel::stap(int stap) {
    const int laatste = int(paginas().size()) - 1;
    kies(std::clamp(gekozen() + stap, 0, laatste));
}

double scrollVoorZicht(double scrollY, double hoogte, double inhoudHoogte, double boven, double onder,
                       double marge) {
    // Content shorter than the view gives a highest position of 0, so such a page never scrolls.
    const double hoogste = std::max(0.0, inhoudHoogte - hoogte);
    double y = scrollY;
    // A part taller than the view shows its top.
    if (onder + marge > y + hoogte) y = onder + marge - hoogte;
    if (boven - marge < y) y = boven - marge;
    return std::clamp(y, 0.0, hoogste);
}

double schuifrandDekking(double scrollY) {
    // Example: at scrollY 7 the band shows at 7 / 14 = 0.5. A negative scrollY from overscroll
    // clamps to 0, and anything past 14 clamps to 1.
    return std::clamp(scrollY / schuifrandHoogte, 0.0, 1.0);
}

qreal VensterModel::scrollVoor(qreal scrollY, qreal hoogte, qreal inhoudHoogte, qreal boven,
                               qreal onder) const {
    // The page column always keeps a margin of 16 around the focused control.
    return scrollVoorZicht(scrollY, hoogte, inhoudHoogte, boven, onder, 16);
}

// ---- general page

std::string voetnootTekst(Aanbieder aanbieder) {
    // Follows the relay's upstream service: a user sending audio to OpenAI must not read "Mistral".
    switch (aanbieder) {
    case Aanbieder::openAI:
        return "Audio en tekst gaan via de Zegwerk-server naar OpenAI in de VS.";
    case Aanbieder::mistral:
        // Mistral, and any value the switch does not list, leave the switch and get the EU
        // sentence below.
        break;
    }
    return "Audio en tekst gaan via de Zegwerk-server naar Mistral in de EU.";
}

AlgemeenModel::AlgemeenModel(Regelaar& regelaar, Inlogitem* inlog, Updatebediening* updates, QObject* ouder)
    : PaginaModel(ouder), regelaar_(regelaar), inlog_(inlog) {
    // These are the five controller properties that the general page's rows read.
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap e) {
        using E = Regelaar::Eigenschap;
        if (e == E::instellingen || e == E::bureaubladInstellingen || e == E::klembordHerstellen ||
            e == E::cloudToestemming || e == E::houdtoetsMechanisme)
            emit gewijzigd();
    });
    // zetUpdates ends by calling geopend, so the cached login and update state are already filled
    // when construction finishes.
    zetUpdates(updates);
}

void AlgemeenModel::zetUpdates(Updatebediening* updates) {
    // The old handle's connections to this model are dropped first, so a replaced handle no longer
    // triggers gewijzigd.
    if (updates_) disconnect(updates_, nullptr, this, nullptr);
    updates_ = updates;
    if (updates_)
        connect(updates_, &Updatebediening::automatischZoekenGewijzigd, this, &AlgemeenModel::gewijzigd);
    // kanZoeken_ depends on the handle, so it is read again for the new one.
    geopend();
}

void AlgemeenModel::geopend() {
    // Without a login item the row reads as off and shows no message.
    inlogStand_ = inlog_ ? inlog_->stand() : InlogStand::uit;
    inlogMelding_ = inlog_ ? inlog_->melding() : std::nullopt;
    kanZoeken_ = updates_ && updates_->kanZoeken();
    emit gewijzigd();
}

// Example: on the X11 route with Fn stored, Fn stays in the list so the stored key keeps its row,
// and houdToetsHint warns about it. On the same route with another key stored, Fn is left out.
std::vector<HoudToets> AlgemeenModel::houdToetsKeuzes() const {
    const HoudToets huidig = regelaar_.bureaubladInstellingen().houdToets;
    const bool fnTeZien = regelaar_.houdtoetsMechanisme() == SneltoetsMonitor::Mechanisme::evdev;
    std::vector<HoudToets> uit;
    for (HoudToets t : alleHoudToetsen)
        if (t != HoudToets::fn || fnTeZien || huidig == HoudToets::fn) uit.push_back(t);
    return uit;
}

QStringList AlgemeenModel::houdToetsNamen() const {
    QStringList uit;
    for (HoudToets t : houdToetsKeuzes())
        uit << q(houdtoetsNaam(t));
    return uit;
}
// The index refers to the filtered list from houdToetsKeuzes, not to alleHoudToetsen. It is -1
// when the stored key is not in that list.
int AlgemeenModel::houdToets() const {
    const auto keuzes = houdToetsKeuzes();
    auto it = std::find(keuzes.begin(), keuzes.end(), regelaar_.bureaubladInstellingen().houdToets);
    return it == keuzes.end() ? -1 : int(it - keuzes.begin());
}
QString AlgemeenModel::houdToetsHint() const {
    // Only the keyboards under /dev/input report Fn; the X11 route never sees it.
    if (regelaar_.bureaubladInstellingen().houdToets == HoudToets::fn &&
        regelaar_.houdtoetsMechanisme() == SneltoetsMonitor::Mechanisme::x11)
        return q(appTekst("Fn is via X11 niet te zien: kies een andere houdtoets"));
    return {};
}

QStringList AlgemeenModel::niveauNamen() const {
    QStringList uit;
    for (Opschoonniveau n : alleNiveaus)
        uit << q(opschoonniveau::naam(n));
    return uit;
}
int AlgemeenModel::niveau() const {
    return indexVan(alleNiveaus, regelaar_.instellingen().opschoonNiveau);
}

QStringList AlgemeenModel::weergaveNamen() const {
    QStringList uit;
    for (Weergave w : alleWeergaven)
        uit << q(weergave::naam(w));
    return uit;
}
int AlgemeenModel::weergave() const {
    return indexVan(alleWeergaven, regelaar_.instellingen().weergave);
}

// datum.ms is read as milliseconds since the epoch; only the calendar date is shown.
QString AlgemeenModel::toestemmingDatum() const {
    const auto& t = regelaar_.cloudToestemming();
    if (!t) return {};
    // Any version: the page shows what is stored; the dictation start decides whether it still counts.
    QDate d = QDateTime::fromMSecsSinceEpoch(qint64(t->datum.ms)).date();
    // Dutch whatever the process locale: "15 dec. 2026".
    return QLocale(QLocale::Dutch, QLocale::Netherlands).toString(d, QStringLiteral("d MMM yyyy"));
}

QString AlgemeenModel::toestemmingNaam() const {
    if (!heeftToestemming()) return q(appTekst("Toestemming spraakdienst niet gegeven"));
    const std::string datum = toestemmingDatum().toStdString();
    return q(appTekst("Toestemming spraakdienst gegeven op %@", {std::string_view(datum)}));
}

QString AlgemeenModel::voetnoot() const {
    return q(voetnootTekst(regelaar_.instellingen().serverAanbieder));
}

bool AlgemeenModel::inlogAan() const {
    return inlogStand::schakelaarAan(inlogStand_);
}

QString AlgemeenModel::versie() const {
    // Without an update handle the version is shown as "? (?)".
    const std::string v = updates_ ? updates_->versieTekst() : std::string("? (?)");
    return q(appTekst("Versie %@", {std::string_view(v)}));
}

bool AlgemeenModel::automatischZoeken() const {
    return updates_ && updates_->automatischZoeken();
}

// Copies the whole settings, applies the one change, and hands the full struct back to
// pasInstellingenToe. Fields the change does not touch keep their stored values.
template <class F> void AlgemeenModel::pas(F wijziging) {
    ZegwerkInstellingen kopie = regelaar_.instellingen();
    wijziging(kopie);
    regelaar_.pasInstellingenToe(kopie);
}

// The index must come from the same houdToetsKeuzes order that houdToetsNamen used, so that a row
// and the key it names stay paired.
void AlgemeenModel::kiesHoudToets(int index) {
    const auto keuzes = houdToetsKeuzes();
    if (index < 0 || index >= int(keuzes.size())) return;
    BureaubladInstellingen m = regelaar_.bureaubladInstellingen();
    m.houdToets = keuzes[std::size_t(index)];
    regelaar_.zetBureaubladInstellingen(m);
}

void AlgemeenModel::zetOpschonen(bool aan) {
    pas([&](ZegwerkInstellingen& s) { s.opschonen = aan; });
}

void AlgemeenModel::kiesNiveau(int index) {
    // The picker is closed while clean-up is off; the stored level stays as it is.
    if (!opschonen() || index < 0 || index >= int(alleNiveaus.size())) return;
    pas([&](ZegwerkInstellingen& s) { s.opschoonNiveau = alleNiveaus[std::size_t(index)]; });
}

void AlgemeenModel::zetSpraakopdrachten(bool aan) {
    pas([&](ZegwerkInstellingen& s) { s.spraakopdrachten = aan; });
}

void AlgemeenModel::zetRuisonderdrukking(bool aan) {
    pas([&](ZegwerkInstellingen& s) { s.ruisonderdrukking = aan; });
}

void AlgemeenModel::kiesWeergave(int index) {
    if (index < 0 || index >= int(alleWeergaven.size())) return;
    pas([&](ZegwerkInstellingen& s) { s.weergave = alleWeergaven[std::size_t(index)]; });
}

void AlgemeenModel::trekToestemmingIn() {
    regelaar_.trekCloudToestemmingIn();
}

void AlgemeenModel::geefToestemming() {
    regelaar_.vraagCloudToestemming();
}

void AlgemeenModel::zetKlembordHerstellen(bool aan) {
    regelaar_.zetKlembordHerstellen(aan);
}

void AlgemeenModel::zetInloggen(bool aan) {
    if (!inlog_) return;
    // The returned message replaces the previous one, including with none.
    inlogMelding_ = inlog_->zetStartBijInloggen(aan);
    // What the system reports now, not what was asked.
    inlogStand_ = inlog_->stand();
    emit gewijzigd();
}

void AlgemeenModel::zoekNu() {
    // Uses kanZoeken_ from the last geopend or zetUpdates, not a fresh read of the handle.
    if (updates_ && kanZoeken_) updates_->zoekNaarUpdates();
}

void AlgemeenModel::zetAutomatischZoeken(bool aan) {
    if (updates_) updates_->zetAutomatischZoeken(aan);
}

// ---- shortcut recorder

SneltoetsOpnemerModel::SneltoetsOpnemerModel(Regelaar& regelaar, QObject* ouder)
    : PaginaModel(ouder), regelaar_(regelaar) {
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap e) {
        if (e == Regelaar::Eigenschap::bureaubladInstellingen) emit gewijzigd();
    });
}

// The filter is taken off the window only if this model placed it and a window is still set.
SneltoetsOpnemerModel::~SneltoetsOpnemerModel() {
    if (filterGeplaatst_ && venster_) venster_->removeEventFilter(this);
}

QString SneltoetsOpnemerModel::toets() const {
    const auto& c = regelaar_.bureaubladInstellingen().wisselSneltoets;
    // With no combination stored, the cap reads "Geen".
    return q(c ? sneltoetsNaam(*c) : appTekst("Geen"));
}

QString SneltoetsOpnemerModel::kapNaam() const {
    const std::string kap = toets().toStdString();
    return q(appTekst("Sneltoets aan/uit: %@", {std::string_view(kap)}));
}

void SneltoetsOpnemerModel::wissel() {
    if (neemtOp_)
        stop();
    else
        begin();
}

// Taking the registered toggle off the monitor lets a press of that shortcut reach the window as
// keys. The filter flag keeps the filter from being installed twice on repeated begin calls.
void SneltoetsOpnemerModel::begin() {
    hint_.reset();
    neemtOp_ = true;
    regelaar_.monitor().verwijderWissel();
    if (venster_ && !filterGeplaatst_) {
        venster_->installEventFilter(this);
        filterGeplaatst_ = true;
    }
    emit gewijzigd();
}

// The filter is removed even when no recording was running. The early return means
// registreerWisselSneltoets runs once per recording.
void SneltoetsOpnemerModel::stop() {
    if (filterGeplaatst_ && venster_) venster_->removeEventFilter(this);
    filterGeplaatst_ = false;
    if (!neemtOp_) return;
    neemtOp_ = false;
    // A hint is about the recording just ended; under a stored combination it would read as a fault.
    hint_.reset();
    regelaar_.registreerWisselSneltoets();
    emit gewijzigd();
}

void SneltoetsOpnemerModel::verlaten() {
    stop();
    // A signal is sent only when a hint was actually cleared.
    if (!hint_) return;
    hint_.reset();
    emit gewijzigd();
}

void SneltoetsOpnemerModel::wis() {
    BureaubladInstellingen m = regelaar_.bureaubladInstellingen();
    m.wisselSneltoets.reset();
    regelaar_.zetBureaubladInstellingen(m);
}

// Order of checks: code 53 stops the recording. A key with no name sets the unknown-key hint and
// recording goes on. A combination isGeldig accepts is stored and stops the recording. Anything
// else sets hintTekst and recording goes on.
void SneltoetsOpnemerModel::verwerk(uint32_t toetscode, int64_t modificaties,
                                    const std::optional<std::string>& tekens) {
    if (!neemtOp_) return;
    if (toetscode == escape) {
        stop();
        return;
    }
    Toetscombinatie kandidaat{toetscode, Toetscombinatie::Modificaties(modificaties),
                              toetscombinatie::label(tekens, toetscode)};
    if (!toetsNaam(kandidaat.toetscode, kandidaat.label)) {
        hint_ = appTekst(onbekendeToetsTekst);
        emit gewijzigd();
        return;
    }
    if (kandidaat.isGeldig()) {
        BureaubladInstellingen m = regelaar_.bureaubladInstellingen();
        m.wisselSneltoets = kandidaat;
        regelaar_.zetBureaubladInstellingen(m);
        stop();
        return;
    }
    hint_ = appTekst(hintTekst);
    emit gewijzigd();
}

bool SneltoetsOpnemerModel::eventFilter(QObject* o, QEvent* e) {
    // Events are handled only while recording and only for the watched window.
    if (!neemtOp_ || o != venster_) return false;
    // Accepting ShortcutOverride keeps the window's own shortcuts from taking the key, so Qt
    // delivers it as a KeyPress instead.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    // Key releases are swallowed so nothing else in the window sees half of a combination.
    if (e->type() == QEvent::KeyRelease) return true;
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Modifier keys alone are no combination: wait for the key they go with.
    if (modificatieVanKeysym(k->nativeVirtualKey())) return true;
    // The native scan code is turned into the core's key code. A key the table cannot map never
    // reaches verwerk.
    auto code = macCodeVanX11(k->nativeScanCode());
    if (!code) {
        if (k->key() == Qt::Key_Escape) {
            stop();
        } else {
            // Said rather than swallowed: the user would otherwise wait for a key that never registers.
            hint_ = appTekst(onbekendeToetsTekst);
            emit gewijzigd();
        }
        return true;
    }
    // Every key press handled here returns true, so while recording the window's controls get no
    // keys.
    verwerk(*code, combinatieModificatiesVanX11(k->nativeModifiers()),
            tekensVanKeysym(k->nativeVirtualKey()));
    return true;
}

} // namespace zegwerk::app
