/*
 * Sets up the asset tree and then the pet window, and finds the window's parts by name. The clip,
 * track and hot spot lookups go through the program's own tables, whose rows hold pointers to
 * members of pet_init, so they yield the members of the window that stands now. They dereference
 * m_pet, so setUpPet() must have run, and the references they return end with the window.
 */
#include "pet_fixture.h"

#include "character/hot_spot_table.h"
#include "character/movie_table.h"
#include "media/clip_categories.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

namespace testsupport {

namespace {

// A name a test spells wrong is a fault of the test, not of the window: it stops at once.
const ClipCategoryRow &categoryNamed(const QString &name)
{
    const ClipCategoryRow *row = clipCategory(name.toUtf8().constData());
    if (!row)
        qFatal("no clip category is called \"%s\"", qPrintable(name));
    return *row;
}

// Guards the names and entries of a row: a category of another kind stops the test here, before
// those members are used.
const ClipCategoryRow &trackCategoryNamed(const QString &name)
{
    const ClipCategoryRow &row = categoryNamed(name);
    if (row.kind != ClipKind::Track)
        qFatal("\"%s\" is no track category", qPrintable(name));
    return row;
}

} // namespace

bool PetFixture::setUp(Wait wait)
{
    // The window is built only if the tree is valid; otherwise error() keeps the tree's reason.
    return setUpAssets() && setUpPet(wait);
}

bool PetFixture::setUp(QPoint position)
{
    return setUpAssets() && setUpPet(Wait::ForExposure, position);
}

bool PetFixture::setUpAssets(const QString &copyOf)
{
    m_assets = copyOf.isEmpty() ? std::make_unique<AssetDir>() : std::make_unique<AssetDir>(copyOf);
    m_error = m_assets->error();
    return m_assets->isValid();
}

bool PetFixture::setUpPet(Wait wait, std::optional<QPoint> position)
{
    // The new window is complete before the old one is deleted, so call destroyPet() first where
    // two must not exist at once.
    m_pet = std::make_unique<pet_init>();
    if (position)
        m_pet->move(*position);
    // Returns before both waits, so neither exposure nor the position is certain yet.
    if (wait == Wait::No)
        return true;
    if (!QTest::qWaitForWindowExposed(m_pet.get())) {
        m_error = QStringLiteral("the window was never exposed");
        return false;
    }
    // The window system may carry out a move later than it shows the window, so exposure alone
    // does not prove the position.
    if (position
        && !QTest::qWaitFor([&] { return m_pet->windowHandle()->position() == *position; })) {
        m_error = QStringLiteral("the window never came to where it was moved");
        return false;
    }
    return true;
}

void PetFixture::destroyPet()
{
    m_pet.reset();
}

void PetFixture::tearDown()
{
    m_pet.reset();
    m_assets.reset();
}

QMovie *PetFixture::movie(int state) const
{
    return movieOfState(*m_pet, state);
}

QPushButton *PetFixture::hotSpot(const QString &text) const
{
    for (const HotSpotRow &row : hotSpotTable) {
        if (text == QLatin1String(row.text))
            return m_pet.get()->*(row.button);
    }
    // qFatal does not return, so no value has to follow it.
    qFatal("no hot spot has the text \"%s\"", qPrintable(text));
}

std::optional<QString> PetFixture::hotSpotText(const QObject *object) const
{
    // An empty string cannot stand for "no hot spot", since the welcome spot's own text is empty;
    // hence the optional.
    if (const HotSpotRow *row = hotSpotRowOf(*m_pet, object))
        return QString::fromLatin1(row->text);
    return std::nullopt;
}

const QStringList &PetFixture::clips(const QString &category) const
{
    return m_pet.get()->*(categoryNamed(category).clips);
}

const QStringList &PetFixture::trackNames(const QString &category) const
{
    return m_pet.get()->*(trackCategoryNamed(category).names);
}

const QList<QAction *> &PetFixture::entries(const QString &category) const
{
    return m_pet.get()->*(trackCategoryNamed(category).entries);
}

void PetFixture::chooseTrack(const QString &category, int index)
{
    // Builds the menu first, because entries() reads the actions of the latest one. The action is
    // triggered directly, without a mouse click, and index must lie within the entries.
    m_pet->subMenuEvent();
    entries(category).at(index)->trigger();
    m_pet->submenu->hide();
}

QPushButton *PetFixture::barButton(const QString &name) const
{
    const pet_init &pet = *m_pet;
    if (name == QLatin1String("start"))
        return pet.music_start_button;
    if (name == QLatin1String("pause"))
        return pet.music_puase_button;
    if (name == QLatin1String("stop"))
        return pet.music_stop_button;
    if (name == QLatin1String("hide"))
        return pet.music_menu_hide;
    if (name == QLatin1String("exit"))
        return pet.music_exit_button;
    return nullptr;
}

QList<QWidget *> PetFixture::barWidgets() const
{
    const pet_init &pet = *m_pet;
    return {pet.music_name_label,  pet.music_start_button, pet.music_puase_button,
            pet.music_stop_button, pet.music_menu_hide,    pet.music_exit_button};
}

void PetFixture::addSilencingButtonRows()
{
    QTest::addColumn<QString>("button");
    // Each name serves as the row's tag and as the value a test can pass to barButton().
    for (const char *button : {"pause", "stop", "exit"})
        QTest::newRow(button) << QString::fromLatin1(button);
}

} // namespace testsupport
