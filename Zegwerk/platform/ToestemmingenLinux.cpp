/*
 * Reports the three permission states for the permissions page, and supplies the explanation and
 * window shown for each permission's anchor. huidig combines a microphone that always reads as
 * granted, a readability test of the keyboards under invoerMap_, and either the paste check set
 * through zetPlakkenMogelijk or a cached X11 check. privacyUitleg picks the text by exact anchor
 * match, and openPrivacy shows it in a message box.
 */
#include "platform/ToestemmingenLinux.h"

#include "Regelaar/Afbreken.h"
#include "Regelaar/Teksten.h"
#include "platform/SneltoetsenEvdev.h"
#include "platform/SneltoetsenX11.h"

#include <QMessageBox>

namespace zegwerk::app {

// Recomputed on each call: the keyboard test runs every time, so a change in device access shows
// on the next poll.
Toestemmingen LinuxToestemmingen::huidig() const {
    Toestemmingen t;
    t.microfoon = Toestemmingen::Stand::toegestaan;
    t.invoermonitoring = evdevToetsenbordLeesbaar(invoerMap_) ? Toestemmingen::Stand::toegestaan
                                                              : Toestemmingen::Stand::geweigerd;
    // An X server's XTest and XInput2 stay once seen: the poll need not open a display every time.
    if (!plakkenMogelijk_ && !x11Gezien_) x11Gezien_ = x11Toegankelijk(scherm_);
    // When a paste check was set, it alone decides, and the X11 cache is neither read nor filled.
    // Otherwise a false cache means the display is tried again on the next call, so a server that
    // comes up later is still picked up, while a true result is kept for good.
    t.toegankelijkheid = plakkenMogelijk_ ? plakkenMogelijk_() : x11Gezien_.load();
    return t;
}

// Exact string match; any other anchor, an empty one included, gives none, and openPrivacy then
// shows nothing.
std::optional<PrivacyUitleg> privacyUitleg(std::string_view anker) {
    if (anker == "Privacy_Microphone")
        return PrivacyUitleg{
            appTekst("Microfoon"),
            appTekst("Zegwerk neemt op via de standaardinvoer van PulseAudio of PipeWire. Kies de "
                     "microfoon in de geluidsinstellingen van je bureaublad en zet hem niet op stil.")};
    if (anker == "Privacy_ListenEvent")
        return PrivacyUitleg{
            appTekst("Toetsenborden lezen"),
            appTekst("Zegwerk leest de houdtoets rechtstreeks van de toetsenborden in /dev/input (evdev). "
                     "Daarvoor moet je gebruiker in de groep input staan: voer in een terminal sudo usermod "
                     "-aG input $USER uit en log daarna opnieuw in.\n\nWeet wat dat betekent: in de groep "
                     "input kan elk programma dat je als deze gebruiker start alles lezen wat je op elk "
                     "toetsenbord typt, ook wachtwoorden. Zegwerk zelf let alleen op de houdtoets. Wil je "
                     "dat niet, sla deze stap dan over: in een X11-sessie werkt de houdtoets ook zonder, "
                     "alleen Fn niet.")};
    if (anker == "Privacy_Accessibility")
        return PrivacyUitleg{
            appTekst("Plakken"),
            appTekst("Zegwerk plakt door zelf Ctrl+V in te drukken (Ctrl+Shift+V in een terminal). In een "
                     "X11-sessie gaat dat via het X11-scherm, dat ook de houdtoets laat zien. In een "
                     "Wayland-sessie gaat het via het virtuele toetsenbord van de compositor (sway en andere "
                     "wlroots-compositors), via Extern bedienen van het bureaublad (het portaal; het "
                     "bureaublad vraagt daar toestemming voor of meldt het, sommige bureaubladen bij elke "
                     "start van Zegwerk) of "
                     "via /dev/uinput als je gebruiker daar mag schrijven. "
                     "Lukt geen van die wegen, dan zet Zegwerk de tekst op het klembord en plak je zelf met "
                     "Ctrl+V.")};
    return std::nullopt;
}

void openPrivacy(std::string_view anker, QWidget* ouder) {
    auto uitleg = privacyUitleg(anker);
    if (!uitleg) return;
    auto* venster = new QMessageBox(QMessageBox::Information, QString::fromStdString(uitleg->titel),
                                    QString::fromStdString(houdSamen(uitleg->tekst)), QMessageBox::Ok, ouder);
    // With WA_DeleteOnClose the box frees itself when closed, so the caller keeps no pointer and
    // each call opens a box of its own.
    venster->setAttribute(Qt::WA_DeleteOnClose);
    venster->setModal(false);
    // Shown without modality, then raised and activated, so it comes to the front without blocking
    // the window behind it.
    venster->show();
    venster->raise();
    venster->activateWindow();
}

} // namespace zegwerk::app
