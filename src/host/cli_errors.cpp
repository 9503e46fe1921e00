/*
 * Runs the CLI11 parser and turns its exceptions into one line on standard error and an exit
 * status. On a mistake the typed words are walked again, down the tree of subcommands, to find the
 * command the user had reached. The checks then run in a fixed order, from subcommands to options
 * to leftover words, and the first that applies reports and returns. CLI11's own message serves
 * when none does.
 */
#include "host/cli_errors.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <sstream>

namespace tv {

namespace {

// Counts insertions, deletions and replacements with a single row of the table. Until row[j] is
// overwritten it holds the value for one letter less of a, and diagonal keeps the one up and to
// the left. "rnu" against "run" gives 2, as a swap costs two edits.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The filter that accepts everything is needed: called without one, get_subcommands lists just the
// subcommands met while parsing.
std::vector<std::string> subcommand_names(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* s : app.get_subcommands([](const CLI::App*) { return true; })) names.push_back(s->get_name());
    return names;
}

// CLI11 keeps long names without their dashes, which are put back so that they compare equal to
// the words typed.
std::vector<std::string> option_names(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* o : app.get_options())
        for (const auto& l : o->get_lnames()) names.push_back("--" + l);
    return names;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

// "torvale: run: " for the command "torvale run", "torvale: " for "torvale",
// "torvale: propprint: " for a deliverable.
std::string prefix(const std::string& where) {
    std::string rest = where.rfind("torvale", 0) == 0 ? where.substr(7) : where;
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return "torvale: " + (rest.empty() ? "" : rest + ": ");
}

}  // namespace

std::string nearest(std::string_view word, const std::vector<std::string>& candidates) {
    std::string best;
    // One above the largest distance accepted, since the test below is strict: a word of 3 letters
    // may be 2 edits away, one of 12 letters 4. At equal distance the earlier candidate stays.
    std::size_t best_distance = std::max<std::size_t>(2, word.size() / 3) + 1;
    for (const auto& c : candidates) {
        const std::size_t d = edit_distance(word, c);
        // A prefix of exactly one candidate is as good as a near miss.
        if (d < best_distance || (c.rfind(word, 0) == 0 && word.size() >= 3 && best.empty())) {
            best = c;
            // A prefix match may lie beyond the limit, so the limit is kept: "pro" takes
            // "propprint" at distance 6, yet a later candidate within 2 edits still replaces it.
            best_distance = std::min(d, best_distance);
        }
    }
    return best;
}

namespace {

int report_parse_error(CLI::App& app, const CLI::ParseError& e, int argc, char** argv, const std::string& command) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version

    // The subcommands named on the line, outermost first.
    CLI::App* at = &app;
    std::string where = command;
    // Index of the first word after the last subcommand recognised, where the later scans start: 2
    // for "torvale run --x".
    int first_own = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string w = argv[i];
        if (!w.empty() && w[0] == '-') continue;
        const std::vector<std::string> subs = subcommand_names(*at);
        if (subs.empty()) break;
        if (std::find(subs.begin(), subs.end(), w) != subs.end()) {
            at = at->get_subcommand(w);
            where += " " + w;
            first_own = i + 1;
            continue;
        }
        // A word where a subcommand belongs that names none.
        const std::string near = nearest(w, subs);
        std::cerr << prefix(where) << "unknown subcommand '" << w << "'"
                  << (near.empty() ? "" : "; did you mean '" + near + "'?") << " (" << where << " --help lists "
                  << joined(subs) << ")\n";
        return 2;
    }
    if (!subcommand_names(*at).empty() && dynamic_cast<const CLI::RequiredError*>(&e)) {
        std::cerr << prefix(where) << "a subcommand is required: " << joined(subcommand_names(*at)) << " (" << where << " --help)\n";
        return 2;
    }
    // The first option, in the order typed, that the command does not know.
    const std::vector<std::string> options = option_names(*at);
    for (int i = first_own; i < argc; ++i) {
        std::string w = argv[i];
        if (w.rfind("--", 0) != 0 || w == "--") continue;
        // "--out=x" is looked up as "--out"; without an equals sign find gives npos and the whole
        // word stays.
        w = w.substr(0, w.find('='));
        if (std::find(options.begin(), options.end(), w) != options.end() || w == "--help" || w == "--version") continue;
        const std::string near = nearest(w, options);
        std::cerr << prefix(where) << "unknown option '" << w << "'" << (near.empty() ? "" : "; did you mean '" + near + "'?") << " ("
                  << where << " --help lists the options)\n";
        return 2;
    }
    // Words left over: the first of them as typed (CLI11 lists them backwards).
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        const std::string text = e.what();
        // The leftover words are recovered from the message text, after its first colon and blank.
        // Without that mark the list stays empty and the general message below is used.
        const auto colon = text.find(": ");
        std::vector<std::string> extras;
        if (colon != std::string::npos) {
            std::istringstream words(text.substr(colon + 2));
            for (std::string w; words >> w;) extras.push_back(w);
        }
        for (int i = first_own; i < argc; ++i)
            if (std::find(extras.begin(), extras.end(), argv[i]) != extras.end()) {
                std::cerr << prefix(where) << "unexpected argument '" << argv[i] << "' (" << where << " --help)\n";
                return 2;
            }
    }
    std::cerr << prefix(where) << e.what() << " (" << where << " --help)\n";
    return 2;
}

}  // namespace

std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv, const std::string& command) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return report_parse_error(app, e, argc, argv, command);
    }
    // Empty means the line parsed; it differs from status 0, which says that the help or version
    // was shown.
    return std::nullopt;
}

}  // namespace tv
