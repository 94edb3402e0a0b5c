#include "platform/ToestemmingenLinux.h"

#include "Regelaar/Teksten.h"
#include "platform/SneltoetsenEvdev.h"
#include "platform/SneltoetsenX11.h"

#include <QMessageBox>

namespace zegwerk::app {

Toestemmingen LinuxToestemmingen::huidig() const {
    Toestemmingen t;
    t.microfoon = Toestemmingen::Stand::toegestaan;
    t.invoermonitoring = evdevToetsenbordLeesbaar(invoerMap_) ? Toestemmingen::Stand::toegestaan
                                                              : Toestemmingen::Stand::geweigerd;
    t.toegankelijkheid = plakkenMogelijk_ ? plakkenMogelijk_() : x11Toegankelijk(scherm_);
    return t;
}

std::optional<PrivacyUitleg> privacyUitleg(std::string_view anker) {
    if (anker == "Privacy_Microphone")
        return PrivacyUitleg{
            appTekst("Microfoon"),
            appTekst("Zegwerk neemt op via de standaardinvoer van PulseAudio of PipeWire. Kies de "
                     "microfoon in de geluidsinstellingen van je bureaublad en zet hem niet op stil.")};
    if (anker == "Privacy_ListenEvent")
        return PrivacyUitleg{
            appTekst("Invoermonitoring"),
            appTekst(
                "Zegwerk leest de houdtoets van de toetsenborden in /dev/input. Daarvoor moet je gebruiker "
                "in "
                "de groep input staan: voer in een terminal sudo usermod -aG input $USER uit en log daarna "
                "opnieuw in. Zonder die toegang luistert Zegwerk via X11 (Toegankelijkheid).")};
    if (anker == "Privacy_Accessibility")
        return PrivacyUitleg{
            appTekst("Toegankelijkheid"),
            appTekst(
                "Zegwerk ziet toetsen en plakt tekst via X11 met de uitbreidingen XTest en XInput2. Kies bij "
                "het inloggen een X11-sessie (Xorg). Onder Wayland ziet Zegwerk alleen toetsen voor "
                "programma's die via XWayland draaien.")};
    return std::nullopt;
}

void openPrivacy(std::string_view anker, QWidget* ouder) {
    auto uitleg = privacyUitleg(anker);
    if (!uitleg) return;
    auto* venster = new QMessageBox(QMessageBox::Information, QString::fromStdString(uitleg->titel),
                                    QString::fromStdString(uitleg->tekst), QMessageBox::Ok, ouder);
    venster->setAttribute(Qt::WA_DeleteOnClose);
    venster->setModal(false);
    venster->show();
    venster->raise();
    venster->activateWindow();
}

} // namespace zegwerk::app
