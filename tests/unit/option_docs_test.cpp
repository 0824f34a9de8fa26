// The man page and the shell completions against the option table: every option there, each
// taking a value where the table's does, with the table's choices, and nothing more.
#include "app/option_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace antena {
namespace {

// a + b, without the operator whose inlined copy GCC 12 warns about.
std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string out(a);
    out.append(b).append(c);
    return out;
}

std::string file(const std::string& path) {
    std::ifstream in(joined(ANTENA_SOURCE_DIR, "/", path));
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << path;
    return text.str();
}

// The names of the table's options, long and short.
std::set<std::string> tableNames() {
    std::set<std::string> names;
    for (const OptionRow& row : optionTable()) {
        names.emplace(row.name);
        if (!row.alias.empty()) names.emplace(row.alias);
    }
    return names;
}

std::set<std::string> matches(const std::string& text, const std::string& pattern,
                              std::size_t group = 1) {
    std::set<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        out.insert((*it)[group].str());
    return out;
}

// The section of the man page between two section headings.
std::string section(const std::string& page, const std::string& name) {
    const std::size_t start = page.find(joined(".Sh ", name, "\n"));
    EXPECT_NE(start, std::string::npos) << name;
    const std::size_t end = page.find("\n.Sh ", start + 1);
    return page.substr(start, end - start);
}

TEST(OptionDocs, TheManPageDescribesEveryOptionAndVariable) {
    const std::string page = file("docs/antena.1");
    const std::string options = section(page, "OPTIONS");
    // ".It Fl -name ..." and ".It Fl h , Fl -help": every flag on an item line.
    std::set<std::string> described;
    for (const std::string& line : matches(options, "\n\\.It (Fl [^\n]*)"))
        for (const std::string& flag : matches(line, "Fl (-?[-a-zA-Z]+)"))
            described.insert(joined("-", flag));
    std::set<std::string> expected = tableNames();
    expected.insert("--"); // the end of the options, which the parser knows itself
    EXPECT_EQ(described, expected);
    for (const OptionRow& row : optionTable()) {
        // A value option's item names its value after it; a switch's does not.
        const std::regex item(joined("\n\\.It Fl ", row.name.substr(1), " (Ar|Cm) "));
        EXPECT_EQ(std::regex_search(options, item), !row.value.empty()) << row.name;
        std::istringstream choices{std::string(row.choices)};
        for (std::string word; choices >> word;)
            EXPECT_NE(options.find(joined("Cm ", word)), std::string::npos)
                << row.name << " " << word;
    }
    const std::string environment = section(page, "ENVIRONMENT");
    std::set<std::string> variables;
    for (const std::string& line : matches(environment, "\n\\.It Ev ([^\n]*)"))
        for (const std::string& name : matches(joined(" ", line), "[ ,]([A-Z_0-9]+)"))
            variables.insert(name);
    std::set<std::string> table;
    for (const VariableRow& row : variableTable())
        for (const std::string& name : matches(joined(" ", row.name), "[ ,]([A-Z_0-9]+)"))
            table.insert(name);
    EXPECT_EQ(variables, table);
}

TEST(OptionDocs, TheCompletionsOfferEveryOption) {
    const std::string bash = file("completions/antena.bash");
    const std::string zsh = file("completions/_antena");
    const std::string fish = file("completions/antena.fish");

    // bash: the list of options, and the values after the options that take one.
    const std::string list = bash.substr(bash.find("local opts=\""));
    std::set<std::string> offered = matches(list.substr(0, list.find('"', 12)), "(-[-a-zA-Z]+)");
    offered.erase("--");
    EXPECT_EQ(offered, tableNames());
    const std::string cases = bash.substr(0, bash.find("esac"));
    std::set<std::string> valued;
    for (const std::string& line : matches(cases, "\n +(--[^)\n]*)\\)"))
        for (const std::string& name : matches(line, "(--[-a-z]+)")) valued.insert(name);

    // zsh: "--name[" for a switch, "--name=[" for an option with a value; the short ones in
    // braces beside their long ones.
    std::set<std::string> zshNames = matches(zsh, "'(--[-a-z]+)=?\\[");
    for (const std::string& pair : matches(zsh, "\\{(-[a-zA-Z]),(--[-a-z]+)\\}", 0))
        for (const std::string& name : matches(pair, "(-?-[-a-zA-Z]+)")) zshNames.insert(name);
    EXPECT_EQ(zshNames, tableNames());
    const std::set<std::string> zshValued = matches(zsh, "'(--[-a-z]+)=\\[");

    // fish: "-l name", "-s h"; -x or -r where a value follows.
    std::set<std::string> fishNames;
    std::set<std::string> fishValued;
    std::istringstream lines(fish);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("complete -c antena", 0) != 0) continue;
        std::smatch m;
        if (std::regex_search(line, m, std::regex(" -l ([-a-z]+)"))) {
            fishNames.insert(joined("--", m[1].str()));
            if (std::regex_search(line, std::regex(" -(x|r)( |$)")))
                fishValued.insert(joined("--", m[1].str()));
        }
        if (std::regex_search(line, m, std::regex(" -s ([a-zA-Z])")))
            fishNames.insert(joined("-", m[1].str()));
    }
    EXPECT_EQ(fishNames, tableNames());

    std::set<std::string> withValues;
    for (const OptionRow& row : optionTable()) {
        if (row.value.empty()) continue;
        withValues.emplace(row.name);
        std::istringstream choices{std::string(row.choices)};
        for (std::string word; choices >> word;) {
            EXPECT_NE(cases.find(word), std::string::npos) << "bash " << row.name << " " << word;
            const std::size_t z = zsh.find(joined("'", row.name, "=["));
            EXPECT_NE(zsh.substr(z, zsh.find('\n', z) - z).find(word), std::string::npos)
                << "zsh " << row.name << " " << word;
            const std::size_t f = fish.find(joined("-l ", row.name.substr(2), " "));
            EXPECT_NE(fish.substr(f, fish.find('\n', f) - f).find(word), std::string::npos)
                << "fish " << row.name << " " << word;
        }
    }
    EXPECT_EQ(valued, withValues);
    EXPECT_EQ(zshValued, withValues);
    EXPECT_EQ(fishValued, withValues);
}

} // namespace
} // namespace antena
