#include "platform/Dialogen.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace zegwerk::app {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Above every other window and active, so the question is seen at once; modal from the start, since
// exec() makes a window modal only when it shows it.
void naarVoren(QWidget& venster) {
    venster.setWindowModality(Qt::ApplicationModal);
    venster.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    venster.show();
    venster.raise();
    venster.activateWindow();
}

} // namespace

bool QtDialogen::vraag(const std::string& titel, const std::string& tekst, const std::string& ja,
                       const std::string& nee) {
    QMessageBox venster;
    venster.setWindowTitle(QStringLiteral("Zegwerk"));
    venster.setIcon(QMessageBox::Question);
    venster.setText(q(titel));
    venster.setInformativeText(q(tekst));
    QPushButton* jaKnop = venster.addButton(q(ja), QMessageBox::AcceptRole);
    venster.addButton(q(nee), QMessageBox::RejectRole);
    venster.setDefaultButton(jaKnop);
    naarVoren(venster);
    venster.exec();
    // Closing the window any other way counts as the second button.
    return venster.clickedButton() == jaKnop;
}

void QtDialogen::meld(const std::string& titel, const std::string& tekst) {
    QMessageBox venster;
    venster.setWindowTitle(QStringLiteral("Zegwerk"));
    venster.setIcon(QMessageBox::Information);
    venster.setText(q(titel));
    venster.setInformativeText(q(tekst));
    venster.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    naarVoren(venster);
    venster.exec();
}

std::optional<std::string> QtDialogen::vraagTekst(const std::string& titel, const std::string& tekst,
                                                  const std::string& plaatshouder, const std::string& ja,
                                                  const std::string& nee) {
    QDialog venster;
    venster.setWindowTitle(QStringLiteral("Zegwerk"));
    auto* indeling = new QVBoxLayout(&venster);
    // A fixed size, as a message box has: a compositor that tiles windows (sway) floats a window that
    // cannot be resized, as a dialog.
    indeling->setSizeConstraint(QLayout::SetFixedSize);
    auto* kop = new QLabel(q(titel));
    QFont vet = kop->font();
    vet.setBold(true);
    kop->setFont(vet);
    indeling->addWidget(kop);
    indeling->addWidget(new QLabel(q(tekst)));
    auto* veld = new QLineEdit;
    veld->setPlaceholderText(q(plaatshouder));
    veld->setFixedSize(260, 24);
    indeling->addWidget(veld);
    auto* knoppen = new QDialogButtonBox;
    QPushButton* jaKnop = knoppen->addButton(q(ja), QDialogButtonBox::AcceptRole);
    knoppen->addButton(q(nee), QDialogButtonBox::RejectRole);
    jaKnop->setDefault(true);
    indeling->addWidget(knoppen);
    QObject::connect(knoppen, &QDialogButtonBox::accepted, &venster, &QDialog::accept);
    QObject::connect(knoppen, &QDialogButtonBox::rejected, &venster, &QDialog::reject);
    naarVoren(venster);
    veld->setFocus();
    if (venster.exec() != QDialog::Accepted) return std::nullopt;
    return veld->text().toStdString();
}

} // namespace zegwerk::app
