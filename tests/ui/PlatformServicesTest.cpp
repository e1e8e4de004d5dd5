// The desktop's services behind the screen's Save and Share, with real clicks:
// the clipboard, the mail program (a stand-in on PATH that records how it was
// called), a gallery that cannot be made and one on a full disk.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

#include "ScreenTestSupport.h"
#include "qt/QtGallery.h"
#include "qt/QtShareSheet.h"

namespace vantor::ui::test {
namespace {

// The screen with a mail program on PATH that writes its arguments, one a line, to a file.
class ShareSheetServices : public ScreenFixture {
protected:
    void SetUp() override
    {
        const QString mailer = bin.path() + QStringLiteral("/xdg-email");
        QFile script(mailer);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The record appears whole (written aside, then renamed), so its presence is the sign.
        script.write(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.part\"\nmv \"$0.args.part\" "
            "\"$0.args\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + savedPath);
        startScreen();
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    QTemporaryDir bin;
    QByteArray savedPath;
};

TEST_F(ShareSheetServices, CopyTextCopyPictureAndEmailPassOnWhatTheSheetShows)
{
    dismissWelcome();
    makeCollage("top10");
    click("shareButton");
    ASSERT_TRUE(shownWhole("tagGroup"));
    click("tag2");
    ASSERT_TRUE(goneWhole("tagGroup"));
    auto& sheet = session->shareSheet();
    ASSERT_TRUE(sheet.isOpen());

    click("copyText");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sheet.text());
    EXPECT_EQ(sheet.status(), QStringLiteral("Text copied"));
    click("copyPicture");
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              sheet.picture().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(sheet.status(), QStringLiteral("Picture copied"));

    // E-mail: the mail program gets the subject, the exact text and the picture as a PNG.
    ASSERT_TRUE(sheet.canEmail());
    click("email");
    const QString record = bin.path() + QStringLiteral("/xdg-email.args");
    ASSERT_TRUE(runUntil([&] { return QFile::exists(record); }, 10000));
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(args.readAll());
    const QString expected =
        QStringLiteral("--utf8\n--subject\nMy Top 10\n--body\n") + sheet.text() + QStringLiteral("\n--attach\n");
    ASSERT_TRUE(written.startsWith(expected)) << written.toStdString();
    const QString attachment = written.mid(expected.size()).trimmed();
    EXPECT_EQ(QImage(attachment).convertToFormat(QImage::Format_RGB32),
              sheet.picture().convertToFormat(QImage::Format_RGB32))
        << attachment.toStdString();

    // A second e-mail gets a file of its own: the first one's picture is still there, unchanged.
    const QByteArray first = [&] {
        QFile f(attachment);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(first.isEmpty());
    QFile::remove(record);
    click("email");
    ASSERT_TRUE(runUntil([&] { return QFile::exists(record); }, 10000));
    QFile again(record);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const QString second = QString::fromUtf8(again.readAll()).mid(expected.size()).trimmed();
    EXPECT_NE(second, attachment);
    QFile kept(attachment);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), first);
}

// A gallery folder that cannot be made or written: Save says so and names the folder, never
// "Photo Saved".
struct UnusableFolder {
    const char* what;
    const char* blocker;  // made as a plain file, in the place of a folder
};

class UnusableGallery : public ScreenFixture, public ::testing::WithParamInterface<UnusableFolder> {
protected:
    void SetUp() override
    {
        QFile blocker(pictures.path() + QLatin1Char('/') + QString::fromLatin1(GetParam().blocker));
        QDir().mkpath(QFileInfo(blocker).path());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        galleryFolder = pictures.path() + QStringLiteral("/Pictures/Vantor+");
        startScreen();
    }
};

TEST_P(UnusableGallery, SaveTellsThePhotoWasNotSavedAndWhere)
{
    dismissWelcome();
    makeCollage("top10");
    click("saveButton");
    ASSERT_TRUE(messageShown());
    EXPECT_EQ(control("tipHeader").text(), QStringLiteral("Photo Not Saved"));
    EXPECT_EQ(control("tipText").text(), QStringLiteral("Vantor+ could not make or write the folder ") +
                                             *galleryFolder +
                                             QStringLiteral(", so your photo was not saved. Please check that "
                                                            "folder, then click Save again."));
    EXPECT_TRUE(session->gallery().lastFile().isEmpty());
    // The whole text is shown: its last line ends inside the message window.
    QQuickItem* text = item(QStringLiteral("tipText"));
    QQuickItem* frame = item(QStringLiteral("tipWindow"));
    ASSERT_TRUE(text && frame);
    EXPECT_LE(text->mapToItem(frame, QPointF(0, text->height())).y(), frame->height());
    screenshot(QStringLiteral("photo-not-saved-") + QString::fromLatin1(GetParam().what));
}

INSTANTIATE_TEST_SUITE_P(Folders, UnusableGallery,
                         ::testing::Values(UnusableFolder{"pictures-is-a-file", "Pictures"},
                                           UnusableFolder{"folder-is-a-file", "Pictures/Vantor+"}),
                         [](const ::testing::TestParamInfo<UnusableFolder>& param) {
                             std::string name = param.param.what;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A Pictures folder on a disk that is full, or fills up during the write: a real filesystem of a
// few pages (tmpfs), mounted for this test in a mount namespace of the test's main thread, where
// the screen and its gallery run, so nothing of it is seen outside the test. Save says the disk
// is full and names the folder; no picture, whole or in part, is left.
struct FullDisk {
    const char* what;
    bool filledBeforehand;  // else the picture itself does not fit
};

class FullDiskGallery : public ScreenFixture, public ::testing::WithParamInterface<FullDisk> {
protected:
    void SetUp() override
    {
        // A private copy of the mounts (and no propagation back), so the small disk stays ours.
        if (::unshare(CLONE_NEWNS) != 0)
            GTEST_SKIP() << "a mount namespace needs CAP_SYS_ADMIN (root, as CI runs): " << std::strerror(errno);
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        disk = pictures.path() + QStringLiteral("/Pictures");
        ASSERT_TRUE(QDir().mkpath(disk));
        ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k"), 0)
            << std::strerror(errno);
        mounted = true;
        if (GetParam().filledBeforehand) {
            QFile filler(disk + QStringLiteral("/filler"));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            ASSERT_EQ(filler.error(), QFileDevice::ResourceError) << filler.errorString().toStdString();
        }
        galleryFolder = disk + QStringLiteral("/Vantor+");
        startScreen();
    }
    void TearDown() override
    {
        session.reset();
        if (mounted) ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    }

    QString disk;
    bool mounted = false;
};

TEST_P(FullDiskGallery, SaveSaysTheDiskIsFullAndLeavesNoPicture)
{
    dismissWelcome();
    makeCollage("top100");
    click("saveButton");
    ASSERT_TRUE(messageShown());
    EXPECT_EQ(control("tipHeader").text(), QStringLiteral("Photo Not Saved"));
    EXPECT_EQ(control("tipText").text(), QStringLiteral("The disk that holds the folder ") + *galleryFolder +
                                             QStringLiteral(" is full, so your photo was not saved. Please make "
                                                            "some room on it, then click Save again."));
    EXPECT_TRUE(session->gallery().lastFile().isEmpty());
    EXPECT_TRUE(session->gallery().lastProblem().contains(QStringLiteral("cannot write")))
        << session->gallery().lastProblem().toStdString();
    // Nothing of the picture stays behind: neither the claimed name nor a part written beside it.
    const QStringList left = QDir(*galleryFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
    screenshot(QStringLiteral("photo-not-saved-disk-full-") + QString::fromLatin1(GetParam().what));

    // With room made, the same Save is saved and says so.
    click("tipWindow");
    ASSERT_TRUE(runUntil([this] { return !control("tipWindow").visible(); }));
    QFile::remove(disk + QStringLiteral("/filler"));
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT, "size=4m"), 0)
        << std::strerror(errno);
    click("saveButton");
    ASSERT_TRUE(messageShown());
    EXPECT_EQ(control("tipHeader").text(), QStringLiteral("Photo Saved"));
    EXPECT_TRUE(QFileInfo(session->gallery().lastFile()).size() > 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskGallery,
                         ::testing::Values(FullDisk{"full-beforehand", true}, FullDisk{"fills-while-writing", false}),
                         [](const ::testing::TestParamInfo<FullDisk>& param) {
                             std::string name = param.param.what;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Photos that could not be loaded: after the collage a line says how many, under the collage
// and not over it.
class FailedPhotos : public ScreenFixture {
protected:
    void SetUp() override
    {
        serviceOptions.emplace();
        serviceOptions->faults.photos[2] = service::PhotoFault::ServerError;
        serviceOptions->faults.photos[5] = service::PhotoFault::NotImage;
        startScreen();
    }
};

TEST_F(FailedPhotos, TheScreenSaysHowManyCouldNotBeLoaded)
{
    dismissWelcome();
    makeCollage("top10");
    QQuickItem* note = item(QStringLiteral("photosNote"));
    ASSERT_TRUE(note);
    ASSERT_TRUE(runUntil([note] { return note->isVisible(); }));
    EXPECT_EQ(model().photosNote(),
              QStringLiteral("2 photos could not be loaded; their places in the collage are blank"));
    EXPECT_FALSE(control("tipWindow").visible()) << "the collage is not covered by a message";
    // The collage stays whole in view: the line sits below it.
    QQuickItem* collage = item(QStringLiteral("theImage"));
    const QRectF shown = collage->mapRectToScene(QRectF(0, 0, collage->width(), collage->height()));
    const QRectF line = note->mapRectToScene(QRectF(0, 0, note->width(), note->height()));
    EXPECT_FALSE(shown.intersects(line)) << "collage " << shown.bottom() << ", line from " << line.top();
    screenshot(QStringLiteral("photos-not-loaded"));
    // A tap puts it away; the next download starts without it.
    click("photosNote");
    EXPECT_FALSE(note->isVisible());
}

// A settings file that cannot be read is told on the screen, not only on a terminal.
class CorruptSettings : public ScreenFixture {
protected:
    void SetUp() override
    {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vantor");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/settings.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"style\": 3, garbage");
        file.close();
        startScreen();
    }
};

TEST_F(CorruptSettings, TheScreenShowsTheProblem)
{
    ASSERT_TRUE(runUntil([this] { return item(QStringLiteral("notice"))->isVisible(); }));
    EXPECT_TRUE(model().notice().startsWith(QStringLiteral("The settings file could not be used (")))
        << model().notice().toStdString();
    EXPECT_TRUE(model().notice().contains(QStringLiteral("settings.json.corrupt-")));
    screenshot(QStringLiteral("settings-corrupt"));
    click("noticeOk");
    EXPECT_FALSE(item(QStringLiteral("notice"))->isVisible());
}

// A configuration that cannot be used opens the screen all the same, which says why.
TEST(BadConfiguration, TheScreenOpensAndShowsTheReason)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/vantor.conf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("APP_ID=x\nMAKER_URL=https://maker.example.com/\n");
    file.close();
    ScreenOptions options;
    options.splashMinimumMs = 0;
    options.configFile = path;
    ScreenSession session(options);
    ASSERT_FALSE(session.start()) << "the screen opens";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(session.window()));
    ASSERT_TRUE(session.problem());
    EXPECT_TRUE(session.problem()->contains(QStringLiteral("missing keys"))) << session.problem()->toStdString();
    ScreenModel& model = session.model();
    ASSERT_TRUE(runUntil([&] { return model.control(QStringLiteral("tipWindow"))->visible(); }));
    // The splash gives way to the message.
    ASSERT_TRUE(runUntil([&] {
        for (QQuickItem* child : session.window()->contentItem()->childItems())
            if (child->objectName() == QStringLiteral("splash")) return !child->isVisible();
        return false;
    }));
    EXPECT_EQ(model.control(QStringLiteral("tipHeader"))->text(), QStringLiteral("Configuration Problem"));
    EXPECT_TRUE(model.control(QStringLiteral("tipText"))->text().startsWith(path + QStringLiteral(": missing keys")))
        << model.control(QStringLiteral("tipText"))->text().toStdString();
    QDir().mkpath(QStringLiteral(VANTOR_SCREENSHOTS));
    session.window()->grabWindow().save(QStringLiteral(VANTOR_SCREENSHOTS "/configuration-problem.png"));
}

}  // namespace
}  // namespace vantor::ui::test
