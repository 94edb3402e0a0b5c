/*
 * Sorts the applications by name with a Dutch collator, case-insensitive and numeric. The sort is
 * stable, so equal names keep their input order. One folded search key is built per application in
 * the sorted order, so `sleutels_[i]` belongs to `apps_[i]`. A search keeps every position whose
 * key contains all the query words.
 */
#include "Regelaar/AppKeuze.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace zegwerk::app {

namespace {

// Lower case without accents: "é" finds "e" and "E".
QString gevouwen(const QString& s) {
    // NFKD splits "é" into "e" plus a combining accent, and the loop below drops that accent.
    const QString ontleed = s.normalized(QString::NormalizationForm_KD);
    QString uit;
    uit.reserve(ontleed.size());
    for (QChar c : ontleed)
        if (c.category() != QChar::Mark_NonSpacing) uit += c;
    return uit.toCaseFolded();
}

} // namespace

AppKeuzeLijst::AppKeuzeLijst(std::vector<GeinstalleerdeApp> apps) : apps_(std::move(apps)) {
    QCollator volgorde{QLocale(QLocale::Dutch, QLocale::Netherlands)};
    volgorde.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode puts "App 2" before "App 10".
    volgorde.setNumericMode(true);
    std::stable_sort(apps_.begin(), apps_.end(), [&](const GeinstalleerdeApp& a, const GeinstalleerdeApp& b) {
        return volgorde.compare(QString::fromStdString(a.app.naam), QString::fromStdString(b.app.naam)) < 0;
    });
    sleutels_.reserve(apps_.size());
    for (const auto& a : apps_)
        sleutels_.push_back(gevouwen(QString::fromStdString(a.app.naam + "\n" + a.app.id)));
}

std::vector<std::size_t> AppKeuzeLijst::zoek(const QString& zoek) const {
    const QStringList woorden = gevouwen(zoek).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<std::size_t> uit;
    for (std::size_t i = 0; i < apps_.size(); ++i) {
        // An empty or all-space query gives no words, so `all_of` is true and every position is
        // returned.
        const bool past = std::all_of(woorden.begin(), woorden.end(),
                                      [&](const QString& w) { return sleutels_[i].contains(w); });
        if (past) uit.push_back(i);
    }
    return uit;
}

} // namespace zegwerk::app
