// The clip catalogue: which files are clips, the listing order, the fields of every category, and
// what happens when a category folder cannot be listed.
#include "asset_dir.h"
#include "media/clip_folder_scan.h"
#include "test_asset_tree.h"
#include "test_platform.h"
#include "window/TavelinMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates the file or empties an existing one, then writes one byte unless the caller passes other
// content. QFile::open() makes no folders, so the parent must exist, and a relative path is taken
// from the current directory, so the temporary tree has to be current before the call.
void touch(const QString &path, const QByteArray &content = "x")
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// An asset path as the program writes it: "music", "sing", "a.mp3" make "music\\sing\\a.mp3" on
// Windows and "music/sing/a.mp3" elsewhere.
QString assetPath(std::initializer_list<QString> parts)
{
    QStringList list(parts);
    return list.join(testplatform::assetPathSeparator());
}

} // namespace

// The scans take relative paths, so each test builds a folder tree of its own and makes it the
// current directory before it scans or opens a window. The current directory belongs to the whole
// process, and no test may count on the one an earlier test left behind.
class CatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void clipNameTest_data();
    void clipNameTest();
    void scanKeepsOnlyClipsInListingOrder();
    void scanTakesEveryNameTheSystemAllows_data();
    void scanTakesEveryNameTheSystemAllows();
    void scanPassesOverWhatIsNoFile();
    void emptyFolderHasNoClips();
    void unreadableFolderIsRefused_data();
    void unreadableFolderIsRefused();
    void windowHoldsEveryCategory();
    void missingCategoryStopsConstruction();
};

// The rows pin the rule down: the name ends in exactly ".mp3", in lower case, and the stem before
// it holds at least one character that is not a dot. ".x.mp3" leaves ".x" and passes; ".mp3"
// leaves nothing and "...mp3" leaves "..", so both fail, while a single blank is enough.
void CatalogueTest::clipNameTest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isClip");
    QTest::newRow("plain") << "song.mp3" << true;
    QTest::newRow("upper-case extension") << "song.MP3" << false;
    QTest::newRow("mixed-case extension") << "song.Mp3" << false;
    QTest::newRow("stem with dots") << "a.b.c.mp3" << true;
    QTest::newRow("hidden file with a stem") << ".x.mp3" << true;
    QTest::newRow("bare extension") << ".mp3" << false;
    QTest::newRow("stem of dots only") << "...mp3" << false;
    QTest::newRow("stem of a blank") << " .mp3" << true;
    QTest::newRow("extension not last") << "song.mp3.txt" << false;
    QTest::newRow("no dot") << "mp3" << false;
    QTest::newRow("Chinese stem") << "茉莉花.mp3" << true;
    QTest::newRow("other audio") << "song.wav" << false;
}

void CatalogueTest::clipNameTest()
{
    QFETCH(QString, name);
    QFETCH(bool, isClip);
    QCOMPARE(isClipName(name), isClip);
}

// The expected list is the raw directory listing with the other entries filtered out, not a sorted
// list, so a scan that sorted its result would fail wherever the system lists files in another
// order.
void CatalogueTest::scanKeepsOnlyClipsInListingOrder()
{
    QTemporaryDir root;
    QVERIFY(QDir::setCurrent(root.path()));
    // Besides the parents this makes a folder named like a clip, which has to be left out although
    // its name passes the name test.
    QVERIFY(QDir().mkpath("music/sing/sub.mp3"));
    const QStringList clips {"one.mp3", "zero.mp3", "a.b.c.mp3", "星星.mp3", "k.mp3",
                             "b.mp3",   "z.mp3",    "m.mp3",     "c.mp3",    "y.mp3"};
    // One clip is empty and the others hold plain text: the scan must go by name and file type and
    // not by size or content.
    for (const QString &name : clips)
        touch("music/sing/" + name, name == "zero.mp3" ? QByteArray() : QByteArray("not audio"));
    // Near misses that must not be listed. Where the file system ignores case, "one.MP3" opens the
    // existing one.mp3, which keeps its name, so the expected list holds there too.
    for (const char *other : {"one.MP3", "picture.png", "notes.txt", ".mp3"})
        touch(QStringLiteral("music/sing/") + other);
    // A proper clip one level down; it would turn up only if the scan went into subfolders.
    touch("music/sing/sub.mp3/inner.mp3");

    QStringList expectedNames;
    // Walking the raw listing keeps its order. Chopping four characters takes off ".mp3", so
    // "a.b.c.mp3" becomes "a.b.c" and the inner dots stay.
    for (const QString &name : testplatform::rawListing("music/sing")) {
        if (clips.contains(name))
            expectedNames.append(name.chopped(4));
    }
    // Makes sure the raw listing gave back every clip under the spelling it was written with;
    // otherwise the comparison below would run against too short a list.
    QCOMPARE(expectedNames.size(), clips.size());

    const ClipFolderScan scan = scanClipFolder(assetPath({"music", "sing"}));
    QCOMPARE(scan.names, expectedNames);
    // Names and clips are parallel lists. Their sizes are compared first because the loop uses one
    // index for both.
    QCOMPARE(scan.clips.size(), scan.names.size());
    for (int i = 0; i < scan.clips.size(); ++i)
        QCOMPARE(scan.clips[i], assetPath({"music", "sing", scan.names[i] + ".mp3"}));
}

void CatalogueTest::scanTakesEveryNameTheSystemAllows_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("angle bracket") << "a<b.mp3";
    QTest::newRow("question mark") << "why?.mp3";
    QTest::newRow("star") << "a*b.mp3";
    QTest::newRow("pipe") << "a|b.mp3";
    QTest::newRow("blank inside") << "歌 曲.mp3";
    QTest::newRow("quote") << "a'b.mp3";
}

// A clip whose name the file system takes is listed under that name; a name the system refuses
// (Windows refuses <>"|?* in file names) cannot be written, and the folder scans empty.
void CatalogueTest::scanTakesEveryNameTheSystemAllows()
{
    QFETCH(QString, name);
    // One refused character anywhere in the name is enough to clear the flag; with an empty
    // refused set it stays true for every row.
    bool allowed = true;
    for (QChar c : testplatform::refusedFileNameCharacters())
        allowed = allowed && !name.contains(c);
    QTemporaryDir root;
    QVERIFY(QDir::setCurrent(root.path()));
    QVERIFY(QDir().mkpath("music/sing"));
    QFile file("music/sing/" + name);
    // Opening must succeed exactly when the flag says so, which also checks the helper's character
    // list against the real file system.
    QCOMPARE(file.open(QIODevice::WriteOnly), allowed);
    file.close();

    const ClipFolderScan scan = scanClipFolder(assetPath({"music", "sing"}));
    if (!allowed) {
        // The refused name must not have left a file under some altered spelling, so the empty
        // scan below is the right answer and not an oversight.
        QVERIFY(testplatform::rawListing("music/sing").isEmpty());
        QVERIFY(scan.clips.isEmpty());
        return;
    }
    QCOMPARE(scan.names, QStringList {name.chopped(4)});
    QCOMPARE(scan.clips, QStringList {assetPath({"music", "sing", name})});
    // The path must lead back to the file from the current directory, not merely match as text.
    QVERIFY(QFile::exists(scan.clips.first()));
}

// A FIFO would block the media backend's open() for good and /dev/zero never ends: neither they
// nor a link that leads nowhere are clips, while a link to a clip is one.
void CatalogueTest::scanPassesOverWhatIsNoFile()
{
    if (!testplatform::fileLinksAreFollowed())
        QSKIP("no FIFOs, devices or followed links among Windows files");
    QTemporaryDir root;
    QVERIFY(QDir::setCurrent(root.path()));
    QVERIFY(QDir().mkpath("music/sing"));
    touch("music/sing/real.mp3");
    // This file lies outside the scanned folder, so it can be listed only through the link. The
    // link targets are absolute because a relative one would be resolved from music/sing, where
    // the link itself lies.
    touch(root.filePath("elsewhere.mp3"));
    QVERIFY(QFile::link(root.filePath("elsewhere.mp3"), "music/sing/linked.mp3"));
    QVERIFY(testplatform::makeFifo("music/sing/pipe.mp3"));
    QVERIFY(QFile::link("/dev/zero", "music/sing/zero.mp3"));
    // gone.mp3 is never created, so the link has an entry in the folder but nothing behind it.
    QVERIFY(QFile::link(root.filePath("gone.mp3"), "music/sing/dangling.mp3"));

    QStringList expectedNames;
    for (const QString &name : testplatform::rawListing("music/sing")) {
        // Two of the five entries remain, in listing order; the linked clip goes by the link's
        // name and not by that of its target.
        if (name == "real.mp3" || name == "linked.mp3")
            expectedNames.append(name.chopped(4));
    }
    const ClipFolderScan scan = scanClipFolder(assetPath({"music", "sing"}));
    QCOMPARE(scan.names, expectedNames);
    QCOMPARE(scan.clips.size(), 2);
}

// An empty folder that can be read is a valid result with two empty lists, unlike the folders in
// unreadableFolderIsRefused(), which raise an exception.
void CatalogueTest::emptyFolderHasNoClips()
{
    QTemporaryDir root;
    QVERIFY(QDir::setCurrent(root.path()));
    QVERIFY(QDir().mkpath("music/laugh"));
    const ClipFolderScan scan = scanClipFolder(assetPath({"music", "laugh"}));
    QVERIFY(scan.clips.isEmpty());
    QVERIFY(scan.names.isEmpty());
}

// The kind decides what the test puts at music/laugh. "missing" matches neither branch there, so
// nothing is created. The reason is compared word for word.
void CatalogueTest::unreadableFolderIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "it does not exist";
    QTest::newRow("a file") << "file"
                            << "it is not a folder";
    QTest::newRow("no access") << "locked"
                               << "access is refused";
}

void CatalogueTest::unreadableFolderIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir root;
    QVERIFY(QDir::setCurrent(root.path()));
    QVERIFY(QDir().mkpath("music"));
    if (kind == "file")
        touch("music/laugh");
    if (kind == "locked") {
        QVERIFY(QDir().mkpath("music/laugh"));
        // An empty permission set clears every bit. Some users can read the folder even so, hence
        // the fresh query on the next line before a refusal is expected.
        QFile::setPermissions("music/laugh", QFile::Permissions());
        if (QFileInfo("music/laugh").isReadable())
            QSKIP("the folder stays readable with no permission bits: root on Linux; on Windows "
                  "Qt's permission bits are the read-only attribute, and the ACL grants access");
    }
    try {
        // The scan must throw; if it returns, the next line fails the test.
        scanClipFolder("music/laugh");
        QFAIL("the scan did not refuse the folder");
    } catch (const ClipFolderError &error) {
        // The error keeps the folder as the caller spelled it, and what() joins both fields. For
        // the first row it reads: cannot read the clip folder "music/laugh": it does not exist.
        QCOMPARE(error.folder, QStringLiteral("music/laugh"));
        QCOMPARE(error.reason, reason);
        QCOMPARE(QString::fromUtf8(error.what()),
                 "cannot read the clip folder \"music/laugh\": " + reason);
    }
    // Gives the owner access again, so that the locked folder is an ordinary one when
    // QTemporaryDir removes the tree.
    QFile::setPermissions("music/laugh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void CatalogueTest::windowHoldsEveryCategory()
{
    // Declared before the window so that it is destroyed after it: the files stay in place for as
    // long as the window lives.
    testsupport::AssetDir assets;
    QVERIFY2(assets.isValid(), qPrintable(assets.error()));
    // An extra non-clip in one folder must not count.
    touch("music/talk1/readme.txt");
    pet_init pet;

    // The references and the pointer lead straight to the window's own fields, so the table is
    // usable only while pet exists. The names pointer is null for the categories that keep no list
    // of track names.
    struct Category
    {
        const char *name;
        const QStringList &clips;
        int count;
        const QStringList *names;
    };
    const QVector<Category> categories {
            {"laugh", pet.LaughFile, pet.LaughFileNum, nullptr},
            {"angry", pet.AngryFile, pet.AngryFileNum, nullptr},
            {"cute", pet.CuteFile, pet.CuteFileNum, nullptr},
            {"niko", pet.nikoFile, pet.nikoFileNum, nullptr},
            {"head", pet.headFile, pet.headFileNum, nullptr},
            {"talk1", pet.talk1File, pet.talk1FileNum, nullptr},
            {"talk2", pet.talk2File, pet.talk2FileNum, nullptr},
            {"sing", pet.SingFilePath, pet.SingFileNum, &pet.SingFileName},
            {"music", pet.MusicFilePath, pet.MusicFileNum, &pet.MusicFileName},
            {"bgm", pet.BgmFilePath, pet.BgmFileNum, &pet.BgmFileName},
            {"chaos", pet.ChaoFilePath, pet.ChaoFileNum, &pet.ChaoFileName},
    };
    for (const Category &category : categories) {
        QStringList expected = testassets::clipNames(category.name);
        QStringList listed = category.clips;
        // The window's order is that of the listing, so a copy is sorted for the comparison. This
        // relies on clipNames() giving sorted names; the common folder prefix added below does not
        // change their order.
        std::sort(listed.begin(), listed.end());
        for (QString &clip : expected)
            clip = assetPath({"music", category.name, clip});
        QCOMPARE(listed, expected);
        QCOMPARE(category.count, category.clips.size());
        if (category.names) {
            // The sizes must agree before the loop reads both lists with one index. Each name has
            // to rebuild the path at the same position.
            QCOMPARE(category.names->size(), category.clips.size());
            for (int i = 0; i < category.clips.size(); ++i)
                QCOMPARE(assetPath({"music", category.name, category.names->at(i) + ".mp3"}),
                         category.clips[i]);
        }
    }
}

void CatalogueTest::missingCategoryStopsConstruction()
{
    testsupport::AssetDir assets;
    QVERIFY2(assets.isValid(), qPrintable(assets.error()));
    QVERIFY(QDir("music/niko").removeRecursively());
    try {
        // When the constructor throws, the destructor of pet_init does not run; only the bases and
        // members already built are destroyed.
        pet_init pet;
        QFAIL("the window was built without its clip folder");
    } catch (const ClipFolderError &error) {
        QCOMPARE(error.folder, assetPath({"music", "niko"}));
    }
    // A widget created without a parent before the exception would outlive the failed window and
    // show up here.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Supplies the QApplication that the window tests need. The moc output is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
