// The menus as a person meets them: every menu of the window popped up as the user pops it up
// (the file and help buttons, the window's system menu, a right click on a theme card, an online
// theme, a saved project, storyboard cells and the preview), in English and in German; each item
// shows its caption, and a right click on a card acts on that card.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

// The items of a logged menu line ("menu NAME: A|B{C|D}|-|E [off]"), sub-menus' items too, each
// without its " [off]" mark; separators left out. A menu always has items: a sub-menu's follow
// its text, and an empty text between two bars is an item without a caption.
QStringList MenuItems(const QString& line) {
    QString items = line.section(QStringLiteral(": "), 1);
    items.replace(u'{', u'|').remove(u'}');
    QStringList texts;
    for (QString item : items.split(u'|')) {
        if (item == u"-") continue;
        if (item.endsWith(QStringLiteral(" [off]"))) item.chop(6);
        texts << item;
    }
    return texts;
}

class ShotsMenuTest : public QuellaryShotsTest {
protected:
    // A project of a shipped theme with a photo, saved in the projects folder, where My Creation
    // finds it.
    void SaveCreation(const QString& name) {
        const QString projects = Path(QStringLiteral("home/Documents/Corvanta Quellary/Projects"));
        ASSERT_TRUE(QDir().mkpath(projects));
        const QString photo = SavePhoto(qRgb(40, 120, 200));
        ASSERT_EQ(Run(QStringLiteral(QUELLARY_CORE),
                      {"project", "--theme", "Simple", "--photos", photo, "-o",
                       projects + u'/' + name + QStringLiteral(".vxp")}),
                  0)
            << errors.toStdString();
    }

    // Starts the program in `language` (with the theme site's address when one runs) and runs
    // the lines; answers the logged menu lines.
    QStringList MenusIn(const QString& language, const QStringList& lines, const QString& site) {
        StartInLanguage(language, site.toUtf8());
        EXPECT_EQ(RunScript(lines), 0) << errors.toStdString() << log.join(u'\n').toStdString();
        return log.filter(QRegularExpression(QStringLiteral("^menu ")));
    }

    // The theme site's settings line for the program, once the site of StartThemeSite runs.
    QString SiteSettings() {
        QFile ini(Path(QStringLiteral("Quellary.ini")));
        EXPECT_TRUE(ini.open(QIODevice::ReadOnly));
        return QString::fromUtf8(ini.readAll());
    }
};

TEST_F(ShotsMenuTest, EveryMenuItemShowsItsCaptionInEnglishAndInGerman) {
    QProcess server;
    ASSERT_NO_FATAL_FAILURE(StartThemeSite(server));
    const QString site = SiteSettings();
    SaveCreation(QStringLiteral("Trip"));
    const QString photo = SavePhoto(qRgb(200, 80, 40));
    const QString video = SavePatternVideo(QStringLiteral("clip.mp4"));
    struct Language {
        const char* id;
        const char* theme;   // the shipped theme Simple's card
        const char* online;  // an online theme's card
        // The window's system menu, and the storyboard's menu on a video.
        const char* system;
        const char* storyboard;
    };
    const Language languages[] = {
        {"ENG", "Simple", "Alpine & Lakes", "Restore|Move|Size|Minimize|Maximize|-|Close\tAlt+F4",
         "Add Media|Add Subtitle|Add Text|Edit|Delete|-|Mute"},
        {"DEU", "Simple", "Alpine & Lakes",
         "Wiederherstellen|Verschieben|Gr\u00f6\u00dfe \u00e4ndern|Minimieren|Maximieren|-|"
         "Schlie\u00dfen\tAlt+F4",
         "Medien hinzuf\u00fcgen|Untertitel hinzuf\u00fcgen|Text hinzuf\u00fcgen|Bearbeiten|"
         "L\u00f6schen|-|Stumm"},
    };
    for (const Language& language : languages) {
        SCOPED_TRACE(language.id);
        // Cell 0 is the theme's opening title, cells 1 and 2 the photo and the video.
        const QStringList menus =
            MenusIn(QLatin1String(language.id),
                    {"menu pmFiles", "menu pmHelp", "menu system", "page themes", "wait online 5",
                     QStringLiteral("rightclick qvTheme ") + QString::fromUtf8(language.theme),
                     QStringLiteral("rightclick qvOnline ") + QString::fromUtf8(language.online),
                     "page projects", "rightclick qvProject Trip", "theme Simple",
                     "files " + photo + u' ' + video, "action actAddMedia", "click 0 right",
                     "click 1 right", "click 2 right", "rightclick player"},
                    site);
        QStringList names;
        for (const QString& menu : menus) {
            names << menu.section(u' ', 1, 1);
            if (menu == u"menu none") continue;
            for (const QString& item : MenuItems(menu))
                EXPECT_FALSE(item.trimmed().isEmpty()) << menu.toStdString();
        }
        // The preview has no menu of its own.
        EXPECT_EQ(names.join(u' ').toStdString(),
                  "pmFiles: pmHelp: system: pmTheme: pmOnline: pmProject: pmMake: pmMake: pmMake: "
                  "none")
            << menus.join(u'\n').toStdString();
        ASSERT_EQ(menus.size(), 10);
        EXPECT_EQ(menus[2]
                      .section(QStringLiteral(": "), 1)
                      .remove(QStringLiteral(" [off]"))
                      .toStdString(),
                  language.system);
        EXPECT_EQ(menus[8]
                      .section(QStringLiteral(": "), 1)
                      .remove(QStringLiteral(" [off]"))
                      .toStdString(),
                  language.storyboard);
    }
    server.kill();
    server.waitForFinished();
}

// A right click on a card that is not selected selects it before its menu shows: the menu's
// items act on that card and are not greyed.
TEST_F(ShotsMenuTest, ARightClickSelectsTheCardItsMenuActsOn) {
    SaveCreation(QStringLiteral("Trip"));
    const QStringList menus = MenusIn(
        QStringLiteral("ENG"),
        {"page themes", "rightclick qvTheme Simple", "page projects", "rightclick qvProject Trip"},
        QString());
    EXPECT_EQ(menus.join(u'\n').toStdString(),
              "menu pmTheme: Use\nmenu pmProject: Re-Edit|Delete|Delete All Creations");
}

}  // namespace
