// Fills the app's choices into a manual page or a completion script at build time:
//
//     vantor-fill-choices TEMPLATE OUT
//
// Every @CHOICE_FORM@ of TEMPLATE becomes what the choice's table holds now, so the installed
// manual and completion list the styles, layouts, list sizes, scales and share formats that the
// program takes, and a new row of a table needs no edit of either.
//
//   CHOICE: STYLE, LAYOUT, SHARE, SCALE (the numbered series of app/Choices.h) or LIST (the
//           list sizes, collage::kListSizes)
//   FORM:   COUNT ("11"), COUNT_WORD ("eleven"), WORDS ("1 2 3"), BARS ("1 | 2 | 3"),
//           OR ("1, 2 or 3"), LAST ("3"), SUMMARIES ("1 banner, white;" and a line each after
//           it: "2 banner, black"), NAMED_SUMMARIES ("1 tall, one large photo, ...;" ...)
//
// and @CANVAS_WIDTH@, the collage's width at scale 1. An unknown name is an error, so a
// misspelt one is not installed as it is.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Choices.h"
#include "collage/Layouts.h"

namespace {

using vantor::app::Series;

struct Choice {
    std::vector<std::string> values;     // what the command line takes, in order
    std::vector<std::string> names;      // the entries' captions (empty for the list sizes)
    std::vector<std::string> summaries;  // the command line's few words (empty for the list sizes)
};

Choice ofSeries(const Series& series)
{
    Choice choice;
    for (int n = 1; n <= series.count(); ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        choice.values.push_back(std::to_string(n));
        choice.names.emplace_back(series.captions[i]);
        choice.summaries.emplace_back(series.summaries[i]);
    }
    return choice;
}

std::map<std::string, Choice> choices()
{
    std::map<std::string, Choice> all{{"STYLE", ofSeries(vantor::app::styleSeries())},
                                      {"LAYOUT", ofSeries(vantor::app::layoutSeries())},
                                      {"SHARE", ofSeries(vantor::app::shareSeries())},
                                      {"SCALE", ofSeries(vantor::app::scaleSeries())}};
    Choice lists;
    for (int size : vantor::collage::kListSizes) lists.values.push_back(std::to_string(size));
    all.emplace("LIST", lists);
    return all;
}

std::string joined(const std::vector<std::string>& items, const std::string& between, const std::string& last)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? last : between;
        out += items[i];
    }
    return out;
}

std::string lowered(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string countWord(std::size_t n)
{
    static const char* const kWords[] = {"none",     "one",      "two",      "three",   "four",    "five",
                                         "six",      "seven",    "eight",    "nine",    "ten",     "eleven",
                                         "twelve",   "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                                         "eighteen", "nineteen", "twenty"};
    if (n < std::size(kWords)) return kWords[n];
    return std::to_string(n);
}

std::optional<std::string> fill(const std::map<std::string, Choice>& all, const std::string& name)
{
    if (name == "CANVAS_WIDTH") return std::to_string(vantor::collage::kCanvasWidth);
    const auto split = name.find('_');
    if (split == std::string::npos) return std::nullopt;
    const auto found = all.find(name.substr(0, split));
    if (found == all.end()) return std::nullopt;
    const Choice& c = found->second;
    const std::string form = name.substr(split + 1);
    if (form == "COUNT") return std::to_string(c.values.size());
    if (form == "COUNT_WORD") return countWord(c.values.size());
    if (form == "WORDS") return joined(c.values, " ", " ");
    if (form == "BARS") return joined(c.values, " | ", " | ");
    if (form == "OR") return joined(c.values, ", ", " or ");
    if (form == "LAST") return c.values.back();
    if ((form == "SUMMARIES" || form == "NAMED_SUMMARIES") && !c.summaries.empty()) {
        std::vector<std::string> items;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            items.push_back(c.values[i] + " " + (form == "NAMED_SUMMARIES" ? lowered(c.names[i]) + ", " : "") +
                            c.summaries[i]);
        return joined(items, ";\n", ";\n");  // a line each in the page's source
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: vantor-fill-choices TEMPLATE OUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "vantor-fill-choices: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::map<std::string, Choice> all = choices();
    const std::string source = text.str();
    static const std::regex kPlaceholder("@([A-Z_]+)@");
    std::string out;
    auto from = source.cbegin();
    for (std::sregex_iterator it(source.begin(), source.end(), kPlaceholder), end; it != end; ++it) {
        const std::smatch& match = *it;
        const std::optional<std::string> value = fill(all, match[1].str());
        if (!value) {
            std::cerr << argv[1] << ": no choice fills @" << match[1].str() << "@\n";
            return 1;
        }
        out.append(from, match[0].first);
        out += *value;
        from = match[0].second;
    }
    out.append(from, source.cend());
    // Written whole or not at all: a half-written page would be installed as it is.
    const std::string partial = std::string(argv[2]) + ".part";
    {
        std::ofstream written(partial, std::ios::binary | std::ios::trunc);
        written << out;
        if (!written.flush()) {
            std::cerr << "vantor-fill-choices: cannot write " << partial << "\n";
            return 1;
        }
    }
    if (std::rename(partial.c_str(), argv[2]) != 0) {
        std::cerr << "vantor-fill-choices: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
