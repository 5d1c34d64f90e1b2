// The manual as Help opens it from the data folder: starting from index.html, every
// link between the pages reaches its file and its anchor, no page is left unreachable,
// and the error page carries every catalogue entry with its texts.
#include "ErrorTable.h"
#include "InstallDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path DocDir()
{
    return (fs::path(InstallDir()) / "doc").lexically_normal();
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The values of every attribute `name` ("href", "id") in the page.
std::vector<std::string> AttributeValues(const std::string& html, const std::string& name)
{
    const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
    std::vector<std::string> values;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), pattern); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1]);
    return values;
}

// A link that leaves the manual: a scheme ("https:", "mailto:") or a host ("//...").
bool IsExternal(const std::string& target)
{
    const std::size_t colon = target.find(':');
    return target.starts_with("//") ||
           (colon != std::string::npos && target.find_first_of("/#") > colon);
}

struct Target {
    fs::path file;
    std::string fragment;
};

Target Resolve(const fs::path& page, const std::string& href)
{
    const std::size_t hash = href.find('#');
    const std::string file = href.substr(0, hash);
    Target t;
    t.file = file.empty() ? page : (page.parent_path() / file).lexically_normal();
    t.fragment = hash == std::string::npos ? "" : href.substr(hash + 1);
    return t;
}

std::set<std::string> Ids(const fs::path& page)
{
    const std::vector<std::string> ids = AttributeValues(ReadAll(page), "id");
    return {ids.begin(), ids.end()};
}

// The hand-written and generated pages of the manual itself; the class library
// reference below classes/ is javadoc's and is only linked to.
bool IsManualPage(const fs::path& page)
{
    return page.parent_path() == DocDir() && page.extension() == ".html";
}

std::string Unescaped(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::string(entity).size(), character);
    return text;
}

} // namespace

TEST(ManualTest, EveryLinkReachesItsPageAndAnchor)
{
    const fs::path start = DocDir() / "index.html";
    ASSERT_TRUE(fs::is_regular_file(start)) << start;
    std::set<fs::path> reached{start};
    std::vector<fs::path> pending{start};
    std::map<fs::path, std::set<std::string>> ids;
    std::vector<std::string> broken;
    while (!pending.empty()) {
        const fs::path page = pending.back();
        pending.pop_back();
        const std::string html = ReadAll(page);
        std::vector<std::string> links = AttributeValues(html, "href");
        const std::vector<std::string> sources = AttributeValues(html, "src");
        links.insert(links.end(), sources.begin(), sources.end());
        for (const std::string& href : links) {
            if (IsExternal(href))
                continue;
            const Target t = Resolve(page, href);
            if (!fs::is_regular_file(t.file)) {
                broken.push_back(page.filename().string() + ": " + href + " (no such file)");
                continue;
            }
            if (!t.fragment.empty()) {
                if (!ids.contains(t.file))
                    ids[t.file] = Ids(t.file);
                if (!ids[t.file].contains(t.fragment))
                    broken.push_back(page.filename().string() + ": " + href + " (no such anchor)");
            }
            if (IsManualPage(t.file) && reached.insert(t.file).second)
                pending.push_back(t.file);
        }
    }
    EXPECT_EQ(broken, std::vector<std::string>{});
    EXPECT_GT(reached.size(), 1u) << "index.html leads to no page";

    // Every page written for the manual is reached (the build folder may hold old ones).
    std::vector<std::string> unreachable;
    for (const fs::directory_entry& entry : fs::directory_iterator(CORVANE_DOC_SOURCE_DIR))
        if (entry.path().extension() == ".html" && !reached.contains(DocDir() / entry.path().filename()))
            unreachable.push_back(entry.path().filename().string());
    EXPECT_EQ(unreachable, std::vector<std::string>{}) << "pages no link leads to";
}

TEST(ManualTest, TheErrorPageHoldsEveryCatalogueEntry)
{
    const std::string html = ReadAll(DocDir() / "errors.html");
    ASSERT_FALSE(html.empty());
    // Each entry's block: its id, then its texts as definitions, in the catalogue's order.
    std::map<std::string, std::vector<std::string>> page;
    const std::string open = "<div class=\"error\" id=\"";
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
        at += open.size();
        const std::string id = html.substr(at, html.find('"', at) - at);
        const std::string body = html.substr(at, html.find("</div>", at) - at);
        std::vector<std::string>& texts = page[id];
        EXPECT_TRUE(texts.empty()) << id << " appears twice";
        for (std::size_t d = body.find("<dd>"); d != std::string::npos; d = body.find("<dd>", d)) {
            d += 4;
            texts.push_back(Unescaped(body.substr(d, body.find("</dd>", d) - d)));
        }
    }

    std::set<std::string> catalogue;
    for (const ErrorEntry* e = ErrorTable; e->category != LAST; ++e) {
        const std::string id = std::string(CategoryName(e->category)) + "-" + std::to_string(e->code);
        catalogue.insert(id);
        SCOPED_TRACE(id);
        std::vector<std::string> expected{e->message};
        for (const char* text : {e->problem, e->solution})
            if (*text)
                expected.push_back(text);
        ASSERT_TRUE(page.contains(id));
        EXPECT_EQ(page[id], expected);
    }
    for (const auto& [id, texts] : page)
        EXPECT_TRUE(catalogue.contains(id)) << id << " is on the page but not in the catalogue";
}
