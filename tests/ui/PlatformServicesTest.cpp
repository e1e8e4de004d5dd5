// The desktop's services behind the screen's Save and Share, with real clicks:
// the clipboard, the mail program (a stand-in on PATH that records how it was
// called) and a gallery that cannot be made.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>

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
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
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
    settle();
    click("tag2");
    settle();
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
    ASSERT_TRUE(runUntil([&] { return QFile::exists(record) && QFileInfo(record).size() > 0; }, 10000));
    settle(200);  // the stand-in has finished writing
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

}  // namespace
}  // namespace vantor::ui::test
