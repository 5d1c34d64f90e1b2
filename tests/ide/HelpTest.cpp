// Help opens the data folder's doc/index.html in the desktop's viewer; a missing manual
// is IDE-2 and a desktop that cannot show it is IDE-3, each reported, never silent.
#include "IdeFixture.h"

#include <QUrl>

namespace {

class HelpTest : public IdeFixture {
protected:
    void SetUp() override
    {
        IdeFixture::SetUp();
        ChangeDialogs([this](TUserDialogs& d) {
            d.openUrl = [this](const QUrl& url) {
                opened << url;
                return viewerFound;
            };
        });
        editor->ClearStatus();
    }
    void WriteManual()
    {
        QDir(temp.path()).mkpath("data/doc");
        QFile page(temp.path() + "/data/doc/index.html");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<!DOCTYPE html><title>Manual</title>");
    }

    QList<QUrl> opened;
    bool viewerFound = true;
};

} // namespace

TEST_F(HelpTest, OpensTheManualsIndexPage)
{
    WriteManual();
    Trigger("OpenHelp");
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(temp.path() + "/data/doc/index.html")});
    EXPECT_EQ(StatusLines(), QStringList{});
}

TEST_F(HelpTest, FailuresAreReported)
{
    struct Case {
        const char* name;
        bool manual;         // doc/index.html written
        bool indexIsFolder;  // ... or a folder of that name in its place
        bool viewerFound;
        int opens;
        const char* line;    // start of the status line
    };
    const Case cases[] = {
        {"no manual", false, false, true, 0, "[ Error IDE-0002] Unable to open file `"},
        {"a folder named index.html", false, true, true, 0, "[ Error IDE-0002] Unable to open file `"},
        {"no viewer", true, false, false, 1, "[ Error IDE-0003] System error when opening the manual "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(temp.path() + "/data/doc").removeRecursively();
        if (c.manual)
            WriteManual();
        if (c.indexIsFolder)
            QDir(temp.path()).mkpath("data/doc/index.html");
        viewerFound = c.viewerFound;
        opened.clear();
        editor->ClearStatus();
        Trigger("OpenHelp");
        EXPECT_EQ(opened.size(), c.opens);
        ASSERT_EQ(StatusLines().size(), 1);
        EXPECT_TRUE(StatusLines().first().startsWith(c.line)) << StatusLines().first().toStdString();
        EXPECT_TRUE(StatusLines().first().contains("/data/doc/index.html"));
    }
}
