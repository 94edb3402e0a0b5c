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

// Marks a dialog open under its title for as long as it waits for its answer.
class QtDialogen::Open {
  public:
    Open(QtDialogen& d, const std::string& titel, QWidget& venster) : d_(d), titel_(titel) {
        d_.open_[titel_] = &venster;
    }
    ~Open() { d_.open_.erase(titel_); }
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;

  private:
    QtDialogen& d_;
    std::string titel_;
};

bool QtDialogen::haalNaarVoren(const std::string& titel) {
    const auto it = open_.find(titel);
    if (it == open_.end() || !it->second) return false;
    QWidget& venster = *it->second;
    if (venster.isMinimized()) venster.showNormal();
    venster.raise();
    venster.activateWindow();
    return true;
}

bool QtDialogen::vraag(const std::string& titel, const std::string& tekst, const std::string& ja,
                       const std::string& nee) {
    if (haalNaarVoren(titel)) return false;
    QMessageBox venster;
    venster.setWindowTitle(QStringLiteral("Zegwerk"));
    venster.setIcon(QMessageBox::Question);
    venster.setText(q(titel));
    venster.setInformativeText(q(tekst));
    QPushButton* jaKnop = venster.addButton(q(ja), QMessageBox::AcceptRole);
    venster.addButton(q(nee), QMessageBox::RejectRole);
    venster.setDefaultButton(jaKnop);
    naarVoren(venster);
    const Open open(*this, titel, venster);
    venster.exec();
    // Closing the window any other way counts as the second button.
    return venster.clickedButton() == jaKnop;
}

void QtDialogen::meld(const std::string& titel, const std::string& tekst) {
    if (haalNaarVoren(titel)) return;
    QMessageBox venster;
    venster.setWindowTitle(QStringLiteral("Zegwerk"));
    venster.setIcon(QMessageBox::Information);
    venster.setText(q(titel));
    venster.setInformativeText(q(tekst));
    venster.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    naarVoren(venster);
    const Open open(*this, titel, venster);
    venster.exec();
}

std::optional<std::string> QtDialogen::vraagTekst(const std::string& titel, const std::string& tekst,
                                                  const std::string& plaatshouder, const std::string& ja,
                                                  const std::string& nee) {
    if (haalNaarVoren(titel)) return std::nullopt;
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
    const Open open(*this, titel, venster);
    if (venster.exec() != QDialog::Accepted) return std::nullopt;
    return veld->text().toStdString();
}

} // namespace zegwerk::app
