// The tray menu as Qt builds it from the model, with a picture of each state.
#include "fakes/Nep.h"
#include "platform/Systeemvakitem.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

#include <set>

using namespace zegwerk;
using namespace zegwerk::app;

namespace {

struct Menu : ::testing::Test {
    nep::VirtueleKlok klok;
    nep::NepToestemmingen toestemmingen;
    nep::NepOpnemers opnemers;
    nep::NepUiterlijk uiterlijk;
    std::shared_ptr<StandaardOpslag> standaard = std::make_shared<GeheugenStandaardOpslag>();
    std::unique_ptr<Regelaar> regelaar;
    std::vector<MenuActie> appActies;
    std::unique_ptr<Systeemvakitem> item;

    void SetUp() override {
        toestemmingen.nu = nep::NepToestemmingen::alles();
        regelaar = std::make_unique<Regelaar>(Regelaar::Onderdelen{
            .planner = klok,
            .toestemmingenBron = toestemmingen,
            .opnemers = opnemers,
            .uiterlijk = uiterlijk,
            .standaard = standaard,
            .maakKluis = [] { return std::make_shared<GeheugenSleutelkluis>(); },
            .indicator = std::make_unique<nep::NepIndicator>(),
            .balk = std::make_unique<nep::NepBalk>(),
            .venster = std::make_unique<nep::NepVenster>(),
            .logger = std::make_unique<nep::NepLog>(),
            .maakMonitor = [](HoudToets t) { return std::make_unique<nep::NepMonitor>(t); },
            .sync = nullptr,
        });
        regelaar->opstarten();
        item = std::make_unique<Systeemvakitem>(*regelaar, [this](MenuActie a) { appActies.push_back(a); });
    }

    struct Regel {
        QString tekst;
        bool aan;
        bool aangevinkt;
        bool scheiding;
    };
    std::vector<Regel> regels() {
        std::vector<Regel> uit;
        for (QAction* a : item->menu().actions())
            uit.push_back({a->text(), a->isEnabled(), a->isChecked(), a->isSeparator()});
        return uit;
    }
    QAction* actie(const QString& tekst) {
        for (QAction* a : item->menu().actions())
            if (a->text() == tekst) return a;
        return nullptr;
    }

    // Shows the menu, keeps a picture of it beside the test program and checks it holds something.
    void fotografeer(const QString& naam) {
        QDir().mkpath(ZEGWERK_SCHERMAFDRUKKEN);
        item->menu().popup(QPoint(10, 10));
        QApplication::processEvents();
        QImage beeld = item->menu().grab().toImage();
        item->menu().hide();
        ASSERT_FALSE(beeld.isNull());
        EXPECT_GT(beeld.height(), 100);
        ASSERT_TRUE(beeld.save(QString(ZEGWERK_SCHERMAFDRUKKEN) + "/menu-" + naam + ".png"));
        std::set<QRgb> kleuren;
        for (int y = 0; y < beeld.height(); y += 3)
            for (int x = 0; x < beeld.width(); x += 3)
                kleuren.insert(beeld.pixel(x, y));
        EXPECT_GT(kleuren.size(), 2u) << "the picture is blank";
    }
};

} // namespace

TEST_F(Menu, InRust) {
    auto r = regels();
    ASSERT_GE(r.size(), 12u);
    EXPECT_EQ(r[0].tekst, "Klaar");
    EXPECT_FALSE(r[0].aan);
    EXPECT_EQ(r[1].tekst, "Houd Rechter Alt (AltGr) ingedrukt");
    EXPECT_TRUE(r[2].scheiding);
    EXPECT_EQ(r[3].tekst, "Start dicteren");
    EXPECT_TRUE(r[3].aan);
    ASSERT_TRUE(actie("Tekst opschonen"));
    EXPECT_TRUE(actie("Tekst opschonen")->isCheckable());
    EXPECT_TRUE(actie("Tekst opschonen")->isChecked());
    // No key is shown that would do nothing outside the open menu.
    for (QAction* a : item->menu().actions())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    EXPECT_EQ(item->icoon().toolTip(), "Zegwerk: Klaar");
    fotografeer("rust");
}

TEST_F(Menu, VolgtDeRegelaar) {
    regelaar->zetToestand(Regelaar::Toestand::neemtOp);
    // Rebuilt after the change, not inside it.
    EXPECT_TRUE(actie("Start dicteren"));
    QApplication::processEvents();
    EXPECT_FALSE(actie("Start dicteren"));
    EXPECT_TRUE(actie("Stop en verwerk"));
    EXPECT_TRUE(actie("Annuleer opname"));
    EXPECT_EQ(item->icoon().toolTip(), "Zegwerk: Neemt op");
    fotografeer("opname");
}

TEST_F(Menu, LaatsteDictaat) {
    regelaar->zetWoordVoorstellen({"Korbelin"});
    regelaar->zetLaatsteDictaat(Regelaar::LaatsteDictaat{"ruw", "Jansen & Zonen\nbellen", Stijl::los});
    item->vernieuw();
    // A dictated '&' is text, not a keyboard mnemonic.
    QAction* laatste = actie("Laatste dictaat (Los): Jansen && Zonen bellen");
    ASSERT_TRUE(laatste);
    EXPECT_FALSE(laatste->isEnabled());
    EXPECT_TRUE(actie("+ woord..."));
    EXPECT_TRUE(actie("+ Korbelin"));
    fotografeer("laatste-dictaat");
}

TEST_F(Menu, EenKeuzeGaatNaarRegelaarOfApp) {
    actie("Toon balkje")->trigger();
    EXPECT_FALSE(regelaar->toonBalk());
    QApplication::processEvents();
    EXPECT_FALSE(actie("Toon balkje")->isChecked());

    actie("Zoek naar updates...")->trigger();
    actie("Stop Zegwerk")->trigger();
    EXPECT_EQ(appActies, (std::vector<MenuActie>{MenuActie::zoekUpdates, MenuActie::stoppen}));
}

TEST(MenuSymbool, ElkSymboolIsEenPlaatje) {
    for (const char* naam : {"mic", "mic.slash", "waveform.circle.fill", "ellipsis.circle"}) {
        QImage beeld = Systeemvakitem::symbool(naam, Qt::black).pixmap(64, 64).toImage();
        ASSERT_FALSE(beeld.isNull()) << naam;
        int gevuld = 0;
        for (int y = 0; y < beeld.height(); ++y)
            for (int x = 0; x < beeld.width(); ++x)
                gevuld += qAlpha(beeld.pixel(x, y)) > 0;
        EXPECT_GT(gevuld, 200) << naam;
    }
}
