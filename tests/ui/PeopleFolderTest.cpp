// The people of a folder on the screen: More > "People Folder…" and "Demo People", with real
// clicks; the folder dialog's answer comes through the model, as the dialog would give it, and
// once through the real dialog.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <vantor/service/Service.h>

#include "ScreenTestSupport.h"
#include "app/App.h"
#include "qt/QtRatingPrompt.h"

namespace vantor::ui::test {
namespace {

// A folder of photos of a colour each, named and ordered by its people.json.
struct PeopleDir {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    void photo(const QString& name, QColor colour) const
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(dir.filePath(name), "JPEG"));
    }
    void peopleJson(const QByteArray& text) const
    {
        QFile file(dir.filePath(QStringLiteral("people.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

class PeopleFolder : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        chooser();
        // A launch before this one in the same folders (the whole program run at once) may
        // have kept a choice and seen the welcome.
        if (control("tipWindow").visible()) dismissWelcome();
        if (!model().peopleFolder().isEmpty()) choose("demoButton");
    }
    // What the next "People Folder…" answers (nullopt: the dialog was cancelled).
    void chooser()
    {
        model().setFolderChooser([this] { return nextChoice; });
    }
    // More, then one of its entries, as a user taps them: the menu closes as with its other
    // entries. The folder is read on a thread of its own: the choice shows once it has been read,
    // or the note says why it cannot be used.
    void choose(const char* entry)
    {
        const QString before = model().peopleFolder();
        const QString wanted =
            QString::fromLatin1(entry) == QLatin1String("demoButton") ? QString() : nextChoice.value_or(before);
        click("moreButton");
        ASSERT_TRUE(shownWhole("moreGroup"));
        click(entry);
        EXPECT_TRUE(goneWhole("moreGroup"));
        if (wanted != before) {
            EXPECT_TRUE(runUntil([&] { return model().peopleFolder() == wanted || !model().notice().isEmpty(); }));
        }
    }
    std::vector<std::string> shownNames() { return app().state().myList; }
    // A press of a list entry that starts a run, and the new collage at its end.
    void newCollage(const char* entry)
    {
        click(entry);
        ASSERT_FALSE(app().state().isThisEnabled)
            << "a run started; message: " << control("tipHeader").text().toStdString()
            << (control("tipWindow").visible() ? " (shown)" : "") << "; notice: " << model().notice().toStdString()
            << "; rating open: " << session->rating().isOpen();
        ASSERT_TRUE(runUntil([this] { return app().state().imageReady && app().state().isThisEnabled; }));
        ASSERT_TRUE(effectsEnded());  // the progress message has played out
    }

    std::optional<QString> nextChoice;
};

TEST_F(PeopleFolder, AChosenFolderIsTheNextCollageAndIsReadAgainAtEveryPress)
{
    PeopleDir team;
    team.photo(QStringLiteral("ada.jpg"), Qt::red);
    team.photo(QStringLiteral("grace.jpg"), Qt::blue);
    team.peopleJson(R"([{"file": "grace.jpg", "name": "Grace Hopper"}, {"file": "ada.jpg", "name": "Ada Lovelace"}])");
    EXPECT_EQ(control("demorec").backgroundColor(), QStringLiteral("#0095FF")) << "the demo people at first";

    nextChoice = team.path();
    click("moreButton");
    ASSERT_TRUE(shownWhole("moreGroup"));
    screenshot(QStringLiteral("people-folder-menu"));
    click("moreButton");
    ASSERT_TRUE(goneWhole("moreGroup"));
    choose("peopleButton");
    EXPECT_EQ(model().peopleFolder(), team.path());
    EXPECT_EQ(control("peoplerec").backgroundColor(), QStringLiteral("#0095FF"));
    EXPECT_EQ(control("demorec").backgroundColor(), QStringLiteral("#FFFFFF"));
    newCollage("top10");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Grace Hopper", "Ada Lovelace"}));
    screenshot(QStringLiteral("people-folder"));

    // A photo added and one renamed show at the next press.
    team.photo(QStringLiteral("alan.jpg"), Qt::green);
    ASSERT_TRUE(
        QFile::rename(team.dir.filePath(QStringLiteral("ada.jpg")), team.dir.filePath(QStringLiteral("lovelace.jpg"))));
    newCollage("top25");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Grace Hopper", "alan", "lovelace"}));

    // Cancelling the dialog changes nothing.
    nextChoice.reset();
    choose("peopleButton");
    EXPECT_EQ(model().peopleFolder(), team.path());

    // Kept for the next launch, like the style.
    session.reset();
    startScreen();
    chooser();
    if (control("tipWindow").visible()) dismissWelcome();
    EXPECT_EQ(model().peopleFolder(), team.path());
    newCollage("top10");
    EXPECT_EQ(shownNames().front(), "Grace Hopper");

    // And back to the demo people.
    choose("demoButton");
    EXPECT_TRUE(model().peopleFolder().isEmpty());
    EXPECT_EQ(control("demorec").backgroundColor(), QStringLiteral("#0095FF"));
    newCollage("top10");
    EXPECT_GT(shownNames().size(), 10u);
    EXPECT_EQ(shownNames().front(), "Aiko Tanaka");
}

TEST_F(PeopleFolder, AFolderThatCannotBeUsedIsToldAndTheScreenGoesOn)
{
    PeopleDir team;
    team.photo(QStringLiteral("ada.jpg"), Qt::red);

    // Chosen unusable: told, and the choice stays on the demo people.
    QTemporaryDir empty;
    nextChoice = empty.path();
    choose("peopleButton");
    EXPECT_TRUE(model().notice().contains(QStringLiteral("The people folder cannot be used")))
        << model().notice().toStdString();
    EXPECT_TRUE(model().peopleFolder().isEmpty());
    model().dismissNotice();

    // Chosen usable, then broken before the press: told at the press, no run starts, and the
    // screen still makes the demo people's collage.
    nextChoice = team.path();
    choose("peopleButton");
    ASSERT_EQ(model().peopleFolder(), team.path());
    team.peopleJson("[{");
    click("top10");
    ASSERT_TRUE(runUntil([this] { return !model().notice().isEmpty(); }));
    EXPECT_TRUE(model().notice().contains(QStringLiteral("people.json"))) << model().notice().toStdString();
    EXPECT_TRUE(app().state().isThisEnabled) << "no run started";
    EXPECT_FALSE(app().state().imageReady);
    screenshot(QStringLiteral("people-folder-unusable"));
    model().dismissNotice();
    choose("demoButton");
    newCollage("top10");
    EXPECT_EQ(shownNames().front(), "Aiko Tanaka");
}

// Without an answer given by the test, "People Folder…" opens the screen's folder dialog, made
// when wanted and gone once closed: its choice is the folder read, and it opens again at it.
TEST_F(PeopleFolder, TheFolderDialogIsMadeWhenWantedAndItsChoiceIsTheFolder)
{
    PeopleDir team;
    team.photo(QStringLiteral("ada.jpg"), Qt::red);
    model().setFolderChooser({});
    QQuickItem* loader = item(QStringLiteral("folderDialog"));
    ASSERT_TRUE(loader);
    const auto dialog = [loader] { return loader->property("item").value<QObject*>(); };
    EXPECT_EQ(dialog(), nullptr) << "no dialog before it is wanted";

    choose("peopleButton");
    ASSERT_TRUE(runUntil([&] { return dialog() && dialog()->property("visible").toBool(); }));
    screenshot(QStringLiteral("people-folder-dialog"));
    dialog()->setProperty("selectedFolder", QUrl::fromLocalFile(team.path()));
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog(), "accept"));
    ASSERT_TRUE(runUntil([&] { return model().peopleFolder() == team.path() || !model().notice().isEmpty(); }));
    EXPECT_EQ(model().peopleFolder(), team.path()) << model().notice().toStdString();
    EXPECT_TRUE(runUntil([&] { return dialog() == nullptr; })) << "the closed dialog goes";

    // Again: at the chosen folder; cancelled, the choice stays.
    choose("peopleButton");
    ASSERT_TRUE(runUntil([&] { return dialog() && dialog()->property("visible").toBool(); }));
    EXPECT_EQ(dialog()->property("currentFolder").toUrl(), QUrl::fromLocalFile(team.path()));
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog(), "reject"));
    EXPECT_TRUE(runUntil([&] { return dialog() == nullptr; }));
    EXPECT_EQ(model().peopleFolder(), team.path());
}

}  // namespace
}  // namespace vantor::ui::test
