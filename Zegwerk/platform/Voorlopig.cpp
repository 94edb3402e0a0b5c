/*
 * Shows a placeholder settings window: a centred label naming the chosen tab. The label is made on
 * the first toon call, reused afterwards, and follows the controller's tab changes.
 */
#include "platform/Voorlopig.h"

namespace zegwerk::app::voorlopig {

InstellingenVensterSchets::~InstellingenVensterSchets() { delete venster_.data(); }

void InstellingenVensterSchets::toon(MacRegelaar& regelaar) {
    if (!venster_) {
        venster_ = new QLabel();
        venster_->setAlignment(Qt::AlignCenter);
        venster_->resize(720, 640);
        // With the label as the connection's context, the updates stop once the label is
        // destroyed.
        QObject::connect(&regelaar, &MacRegelaar::gewijzigd, venster_, [label = venster_.data(), &regelaar](auto e) {
            if (e == MacRegelaar::Eigenschap::gekozenTab)
                label->setText(QString::fromStdString(titel(regelaar.gekozenTab())));
        });
    }
    QString pagina = QString::fromStdString(titel(regelaar.gekozenTab()));
    venster_->setText(pagina);
    venster_->setWindowTitle("Zegwerk");
    venster_->showNormal();
    venster_->raise();
    venster_->activateWindow();
}

} // namespace zegwerk::app::voorlopig
