#include "zqxrays/app/config/NistNames.hh"

#include "zqxrays/binding/materials/Material.hh"

#include <algorithm>
#include <cctype>
#include <limits>
#include <tuple>

namespace {

// The runs of letters and digits of a name, in lower case.
std::vector<std::string> Words(const std::string& name) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : name + ' ') {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The number of one-character edits from a to b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t next =
          std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = row[j];
      row[j] = next;
    }
  }
  return row[b.size()];
}

// How far a candidate is from the words of a name: the edits that turn each
// word into its nearest word of the candidate (0 when the candidate holds
// every word), then the place of the first nearest word and the candidate's
// number of words.
std::tuple<std::size_t, std::size_t, std::size_t> Distance(const std::vector<std::string>& words,
                                                           const std::string& candidate) {
  const std::vector<std::string> own = Words(candidate);
  std::size_t edits = 0;
  std::size_t first = std::numeric_limits<std::size_t>::max();
  for (const std::string& word : words) {
    std::size_t best = std::numeric_limits<std::size_t>::max();
    std::size_t place = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
      const std::size_t d = EditDistance(word, own[i]);
      if (d < best) {
        best = d;
        place = i;
      }
    }
    edits += best;
    first = std::min(first, place);
  }
  return {edits, first, own.size()};
}

} // namespace

std::vector<std::string> ZqClosestNistNames(const std::string& name, std::size_t count) {
  const std::vector<std::string> words = Words(name);
  using Ranked =
      std::tuple<std::tuple<std::size_t, std::size_t, std::size_t>, std::size_t, std::string>;
  std::vector<Ranked> ranked;
  const std::vector<ZqString> names = ZqMaterial::GetNistNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    ranked.emplace_back(Distance(words, names[i]), i, names[i]);
  }
  const std::size_t shown = std::min(count, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shown),
                    ranked.end());
  std::vector<std::string> closest;
  for (std::size_t i = 0; i < shown; ++i) {
    closest.push_back(std::get<2>(ranked[i]));
  }
  return closest;
}

std::string ZqUnknownNistName(const std::string& name) {
  std::string text = "\"" + name + "\" is not a compound of xraylib's NIST list; closest: ";
  const std::vector<std::string> closest = ZqClosestNistNames(name);
  for (std::size_t i = 0; i < closest.size(); ++i) {
    text += (i > 0 ? ", \"" : "\"") + closest[i] + "\"";
  }
  return text;
}
