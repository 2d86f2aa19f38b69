#pragma once

#include "asset_dir.h"
#include "window/TavelinMain.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace testsupport {

// The test asset tree, made the working directory, and the pet window built over it. A suite's
// init() sets both up and its cleanup() tears them down, the window first:
//
//     QVERIFY2(m_fixture.setUp(), qPrintable(m_fixture.error()));
//
// A suite that changes the tree before the window reads it sets the two up apart. The lookups by
// name read the tables the window itself is built from.
class PetFixture
{
public:
    enum class Wait {
        ForExposure, // until the window is on screen (and, when moved, stands where it was moved)
        No
    };

    // The tree, then the window. False when either fails, with the reason in error().
    bool setUp(Wait wait = Wait::ForExposure);
    // The same with the window moved to position, waiting until it is on screen there.
    bool setUp(QPoint position);
    // The test asset tree written afresh, or a copy of the tree at copyOf.
    bool setUpAssets(const QString &copyOf = QString());
    // The window over the tree in place, moved to position when one is given.
    bool setUpPet(Wait wait = Wait::ForExposure, std::optional<QPoint> position = std::nullopt);
    QString error() const { return m_error; }
    void destroyPet();
    void tearDown();

    pet_init &pet() const { return *m_pet; }
    AssetDir &assets() const { return *m_assets; }

    // The movie of an animation state; nullptr for a value that names no state.
    QMovie *movie(int state) const;
    // The hot spot with that text ("laugh", "hear2"; the welcome spot's is empty).
    QPushButton *hotSpot(const QString &text) const;
    // The text of a hot spot, or nullopt for any other object.
    std::optional<QString> hotSpotText(const QObject *object) const;

    // A clip category's clip list ("laugh", "sing"), and a track category's track names and the
    // entries of the latest menu.
    const QStringList &clips(const QString &category) const;
    const QStringList &trackNames(const QString &category) const;
    const QList<QAction *> &entries(const QString &category) const;
    // Chooses a track from a freshly built menu, as a person would, and closes the menu.
    void chooseTrack(const QString &category, int index = 0);

    // The track bar's buttons by what they do: "start", "pause", "stop", "hide" and "exit";
    // nullptr for any other name.
    QPushButton *barButton(const QString &name) const;
    // The bar's label and its five buttons, in the order they are shown.
    QList<QWidget *> barWidgets() const;
    // A table of cases, one per bar button after which a track stays silent even when pressed
    // between its end and the poll that would repeat it: a column "button" holding "pause",
    // "stop" and "exit".
    static void addSilencingButtonRows();

private:
    QString m_error;
    std::unique_ptr<AssetDir> m_assets;
    std::unique_ptr<pet_init> m_pet;
};

} // namespace testsupport
