/*
 * Reads S21 from a Touchstone two-port file into a table of loss against frequency, and
 * interpolates in that table. load() first gathers the numbers of the whole file, then cuts them
 * into rows of nine, converts each row to hertz and dB, and stores the table once all rows have
 * passed. The strictly rising frequencies that load() insists on are what lets lossDb() use a
 * binary search and divide by the distance between neighbours.
 */
#include "pathloss.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The cast matters: toupper() is undefined for negative values, which a plain char may hold.
std::string upper(std::string text)
{
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The whole word must be a number, so "1.5x" is refused; isfinite() also turns away "nan", "inf"
// and values too large for a double.
bool number(const std::string &word, double &value)
{
    char *end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && std::isfinite(value);
}

} // namespace

bool PathLoss::load(const std::string &file, std::string &error)
{
    std::ifstream in(file);
    if (!in) {
        error = file + ": " + std::strerror(errno);
        return false;
    }
    double scale = 1e9; // Touchstone's default unit is GHz
    std::string format = "MA";
    std::vector<double> values;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        line = line.substr(0, line.find('!'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word[0] == '#') {
            // Starts after the "#", so "# MHz" and "#MHz" read alike. Words that match no unit or
            // format, such as "S", "R" and the ohms, are passed over.
            std::istringstream options(line.substr(line.find('#') + 1));
            std::string option;
            while (options >> option) {
                option = upper(option);
                if (option == "HZ")
                    scale = 1;
                else if (option == "KHZ")
                    scale = 1e3;
                else if (option == "MHZ")
                    scale = 1e6;
                else if (option == "GHZ")
                    scale = 1e9;
                else if (option == "DB" || option == "MA" || option == "RI")
                    format = option;
            }
            continue;
        }
        do {
            double value = 0;
            if (!number(word, value)) {
                error = file + ":" + std::to_string(lineNumber) + ": not a number: " + word;
                return false;
            }
            values.push_back(value);
        } while (words >> word);
    }
    if (values.empty() || values.size() % 9 != 0) {
        error = file + ": not a two-port file (nine numbers a frequency)";
        return false;
    }
    std::vector<std::pair<double, double>> points;
    for (std::size_t at = 0; at < values.size(); at += 9) {
        // S21 follows the frequency and S11: values 3 and 4 of each row.
        const double a = values[at + 3];
        const double b = values[at + 4];
        double s21Db = 0;
        // The three formats meet in dB: magnitude 0.5 gives 20*log10(0.5), about -6.02, and so
        // does the real and imaginary pair 0.3 and 0.4 through 10*log10(0.25). A magnitude of 0
        // gives minus infinity and is refused below.
        if (format == "DB")
            s21Db = a;
        else if (format == "MA")
            s21Db = 20 * std::log10(a);
        else
            s21Db = 10 * std::log10(a * a + b * b);
        const double hz = values[at] * scale;
        if (!std::isfinite(s21Db) || (!points.empty() && hz <= points.back().first)) {
            error = file + ": S21 not finite or frequencies not rising";
            return false;
        }
        points.emplace_back(hz, -s21Db);
    }
    // The old table is replaced here and not earlier, so a load that fails leaves it as it was.
    m_points = std::move(points);
    return true;
}

double PathLoss::lossDb(double hz) const
{
    if (m_points.empty())
        return 0.0;
    if (hz <= m_points.front().first)
        return m_points.front().second;
    if (hz >= m_points.back().first)
        return m_points.back().second;
    // The two end checks leave hz strictly inside the table, so after is neither begin() nor end()
    // and before exists. Between 1 GHz with 1 dB and 3 GHz with 2 dB, 1.5 GHz has share 0.25 and
    // loses 1.25 dB.
    const auto after = std::lower_bound(
        m_points.begin(), m_points.end(), hz,
        [](const std::pair<double, double> &point, double value) { return point.first < value; });
    const auto before = after - 1;
    const double share = (hz - before->first) / (after->first - before->first);
    return before->second + share * (after->second - before->second);
}
