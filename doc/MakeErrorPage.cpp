// make_error_page TEMPLATE OUTPUT: the manual's error page, made from the catalogue so
// that the texts the error window shows have one home. The template's line holding
// "<!-- catalogue -->" is replaced by one section per category and one block per
// entry; every entry's block has the id "CAT-code" (IDE-2) for links from other pages.
#include "ErrorTable.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kMarker = "<!-- catalogue -->";
constexpr int kCategories[] = {SYS, JVM, LNK, IDE};

std::string Escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string EntryId(const ErrorEntry& e)
{
    return std::string(CategoryName(e.category)) + "-" + std::to_string(e.code);
}

void WriteEntry(std::ostream& out, const ErrorEntry& e)
{
    char shown[16];
    std::snprintf(shown, sizeof shown, "%s-%04d", CategoryName(e.category), e.code);
    out << "<div class=\"error\" id=\"" << EntryId(e) << "\">\n"
        << "<h3>" << EntryId(e) << " <small>(" << shown << ")</small></h3>\n<dl>\n"
        << "<dt>Message</dt><dd>" << Escaped(e.message) << "</dd>\n";
    // Some entries have no problem or no solution text: the row is left out.
    if (*e.problem)
        out << "<dt>Problem</dt><dd>" << Escaped(e.problem) << "</dd>\n";
    if (*e.solution)
        out << "<dt>Solution</dt><dd>" << Escaped(e.solution) << "</dd>\n";
    out << "</dl>\n</div>\n";
}

void WriteCatalogue(std::ostream& out)
{
    for (int category : kCategories) {
        const char* name = CategoryName(category);
        out << "<h2 id=\"" << name << "\">" << name << "</h2>\n<p>";
        for (const ErrorEntry* e = ErrorTable; e->category != LAST; ++e)
            if (e->category == category)
                out << "<a href=\"#" << EntryId(*e) << "\">" << e->code << "</a> ";
        out << "</p>\n";
        for (const ErrorEntry* e = ErrorTable; e->category != LAST; ++e)
            if (e->category == category)
                WriteEntry(out, *e);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: make_error_page TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "make_error_page: cannot read %s\n", argv[1]);
        return 2;
    }
    std::ostringstream page;
    bool filled = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find(kMarker) != std::string::npos) {
            WriteCatalogue(page);
            filled = true;
        } else {
            page << line << '\n';
        }
    }
    if (!filled) {
        std::fprintf(stderr, "make_error_page: %s has no line %s\n", argv[1], kMarker.data());
        return 2;
    }
    // Written beside the output and renamed, so a failed build leaves no half page.
    const std::filesystem::path output = argv[2];
    const std::filesystem::path partial = output.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        out << page.str();
        if (!out.flush()) {
            std::fprintf(stderr, "make_error_page: cannot write %s\n", partial.c_str());
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, output, ec);
    if (ec) {
        std::fprintf(stderr, "make_error_page: cannot write %s: %s\n", argv[2], ec.message().c_str());
        return 2;
    }
    return 0;
}
