// The man page and the shell completions against the option table: every option there, each
// taking a value where the table's does, with the table's choices, and nothing more.
#include "app/option_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace antena {
namespace {

// a + b + c, without the operator whose inlined copy GCC 12 warns about.
std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string out(a);
    out.append(b).append(c);
    return out;
}

std::string file(std::string_view path) {
    std::ifstream in(joined(ANTENA_SOURCE_DIR, "/", path));
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << path;
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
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

std::set<std::string> valueOptions() {
    std::set<std::string> names;
    for (const OptionRow& row : optionTable())
        if (!row.value.empty()) names.emplace(row.name);
    return names;
}

// The words the table's option `name` may take as its value.
std::vector<std::string> choicesOf(std::string_view name) {
    for (const OptionRow& row : optionTable())
        if (row.name == name) return words(row.choices);
    return {};
}

// The lines of a section of the man page.
std::vector<std::string> section(const std::string& page, const std::string& name) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : lines(page)) {
        if (startsWith(line, ".Sh ")) inside = line == joined(".Sh ", name);
        if (inside) out.push_back(line);
    }
    EXPECT_FALSE(out.empty()) << name;
    return out;
}

TEST(OptionDocs, TheManPageDescribesEveryOptionAndVariable) {
    const std::string page = file("docs/antena.1");
    // ".It Fl -name Ar VALUE , ..." and ".It Fl h , Fl -help": every flag on an item line.
    std::set<std::string> described, withValues, choices;
    for (const std::string& line : section(page, "OPTIONS")) {
        const std::vector<std::string> w = words(line);
        for (std::size_t i = 1; i + 1 < w.size(); ++i) {
            if (w[i] == "Cm") choices.insert(w[i + 1]);
            if (w[0] != ".It" || w[i] != "Fl") continue;
            const std::string name = joined("-", w[i + 1]);
            described.insert(name);
            if (i == 1 && i + 2 < w.size() && (w[i + 2] == "Ar" || w[i + 2] == "Cm"))
                withValues.insert(name);
        }
    }
    std::set<std::string> expected = tableNames();
    expected.insert("--"); // the end of the options, which the parser knows itself
    EXPECT_EQ(described, expected);
    EXPECT_EQ(withValues, valueOptions());
    for (const OptionRow& row : optionTable())
        for (const std::string& word : words(row.choices))
            EXPECT_TRUE(choices.count(word)) << row.name << " " << word;

    std::set<std::string> variables;
    for (const std::string& line : section(page, "ENVIRONMENT"))
        if (startsWith(line, ".It Ev "))
            for (const std::string& word : words(line.substr(7)))
                if (word != ",") variables.insert(word);
    std::set<std::string> table;
    for (const VariableRow& row : variableTable())
        for (std::string word : words(row.name)) {
            if (word.back() == ',') word.pop_back();
            table.insert(word);
        }
    EXPECT_EQ(variables, table);
}

// The words of `text` that are options (start with a dash), without what follows their name.
std::set<std::string> optionWords(std::string_view text) {
    std::set<std::string> out;
    for (std::string word : words(text)) {
        if (word.empty() || word[0] != '-') continue;
        std::size_t end = 1;
        while (end < word.size() &&
               (std::isalpha(static_cast<unsigned char>(word[end])) || word[end] == '-'))
            ++end;
        out.insert(word.substr(0, end));
    }
    return out;
}

TEST(OptionDocs, TheBashCompletionOffersEveryOption) {
    const std::string bash = file("completions/antena.bash");
    const std::size_t list = bash.find("local opts=\"") + 12;
    std::set<std::string> offered =
        optionWords(std::string_view(bash).substr(list, bash.find('"', list) - list));
    offered.erase("--");
    EXPECT_EQ(offered, tableNames());
    // The branches of `case $prev`: the options after which a value comes.
    std::set<std::string> valued;
    const std::string cases = bash.substr(0, bash.find("esac"));
    for (const std::string& line : lines(cases)) {
        if (line.find(')') == std::string::npos || line.find("--") == std::string::npos ||
            !startsWith(line, "    --"))
            continue;
        for (const std::string& name : optionWords(line.substr(0, line.find(')'))))
            valued.insert(name);
    }
    EXPECT_EQ(valued, valueOptions());
    for (const OptionRow& row : optionTable())
        for (const std::string& word : words(row.choices))
            EXPECT_NE(cases.find(word), std::string::npos) << row.name << " " << word;
}

TEST(OptionDocs, TheZshCompletionOffersEveryOption) {
    const std::string zsh = file("completions/_antena");
    // '--name[...]' for a switch, '--name=[...]' for an option with a value; the short ones in
    // braces beside their long ones: '(- *)'{-h,--help}'[...]'.
    std::set<std::string> names, valued;
    for (std::size_t at = zsh.find("'--"); at != std::string::npos; at = zsh.find("'--", at + 1)) {
        std::size_t end = at + 3;
        while (end < zsh.size() &&
               (std::islower(static_cast<unsigned char>(zsh[end])) || zsh[end] == '-'))
            ++end;
        if (zsh[end] != '[' && zsh[end] != '=') continue;
        const std::string name = zsh.substr(at + 1, end - at - 1);
        names.insert(name);
        if (zsh[end] == '=') {
            valued.insert(name);
            const std::string line = zsh.substr(at, zsh.find('\n', at) - at);
            for (const std::string& word : choicesOf(name)) {
                EXPECT_NE(line.find(word), std::string::npos) << name << " " << word;
            }
        }
    }
    for (std::size_t at = zsh.find("'{"); at != std::string::npos; at = zsh.find("'{", at + 1)) {
        std::string pair = zsh.substr(at + 2, zsh.find('}', at) - at - 2);
        for (char& c : pair)
            if (c == ',') c = ' ';
        for (const std::string& name : words(pair)) names.insert(name);
    }
    EXPECT_EQ(names, tableNames());
    EXPECT_EQ(valued, valueOptions());
}

TEST(OptionDocs, TheFishCompletionOffersEveryOption) {
    // "-l name" and "-s h"; -x (a value from the list) or -r (a file) where a value follows.
    std::set<std::string> names, valued;
    for (const std::string& line : lines(file("completions/antena.fish"))) {
        const std::vector<std::string> w = words(line);
        if (w.size() < 3 || w[0] != "complete" || w[2] != "antena") continue;
        std::string name;
        bool value = false;
        for (std::size_t i = 3; i < w.size(); ++i) {
            if (w[i] == "-l" && i + 1 < w.size()) name = joined("--", w[i + 1]);
            if (w[i] == "-s" && i + 1 < w.size()) names.insert(joined("-", w[i + 1]));
            if (w[i] == "-x" || w[i] == "-r") value = true;
        }
        if (name.empty()) continue;
        names.insert(name);
        if (value) valued.insert(name);
        for (const std::string& word : choicesOf(name)) {
            EXPECT_NE(line.find(word), std::string::npos) << name << " " << word;
        }
    }
    EXPECT_EQ(names, tableNames());
    EXPECT_EQ(valued, valueOptions());
}

} // namespace
} // namespace antena
