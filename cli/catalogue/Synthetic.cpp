// Synthetic: seeded catalogues of realistic shape (see Synthetic.h).
#include "cli/catalogue/Synthetic.h"

#include <array>
#include <set>
#include <string>
#include <vector>

namespace quill::catalogue {

namespace {

// Turns a seed into table rows and hands each to the writer as soon as it is complete.
// writeSynthetic looks up the row counts, runs Generator::entries once per collection and then
// Generator::rest for links, options and updates; each run seeds its own Random through mix.
// Titles, texts, dates and flags are all decided by successive draws from that generator, whose
// only state is one 64-bit counter. Adding, removing or reordering a draw therefore changes what
// follows it in the same run, though not in the others.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  int below(int n) { return int((static_cast<unsigned __int128>(next()) * std::uint64_t(n)) >> 64); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }  // lo .. hi
  // Counts in thousandths like permille: percent(5) holds for draws 0 to 49 of 1000. Both use up
  // one draw whatever the answer.
  bool percent(int p) { return below(1000) < p * 10; }
  bool permille(int p) { return below(1000) < p; }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& a) { return a[std::size_t(below(int(N)))]; }

 private:
  std::uint64_t state_;
};

// Derives an independent starting state for each stream number from the one user seed. The entry
// collections pass their enum codes 1 to 4 and rest passes 9, so a new stream needs a number not
// yet taken.
std::uint64_t mix(std::uint64_t seed, std::uint64_t stream) {
  Random r(seed ^ (stream * 0xD1B54A32D192ED03ull));
  r.next();
  return r.next();
}

// Counts years from 1 March, so that a leap day falls at the end of a year and the month lengths
// follow one formula. Day 39083 gives z = 732982, era 5, doe 2497, yoe 6, doy 306, mp 10, and so 1
// January 2007.
Date fromDayNumber(int dayNumber) {
  // Inverse of Date::dayNumber (civil from days).
  int z = dayNumber - 25569 + 719468;
  int era = (z >= 0 ? z : z - 146096) / 146097;
  int doe = z - era * 146097;
  int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int y = yoe + era * 400;
  int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int mp = (5 * doy + 2) / 153;
  int d = doy - (153 * mp + 2) / 5 + 1;
  int m = mp + (mp < 10 ? 3 : -9);
  // January and February belong to the March-based year before, hence the extra 1 for them.
  return Date{y + (m <= 2 ? 1 : 0), m, d};
}

const int kFirstDay = Date{1992, 1, 15}.dayNumber();
// Splits the date range: entries with flag 1 are dated before this day, those with flag 2 on or
// after it.
const int kRelease = Date{2007, 1, 15}.dayNumber();
const int kLastDay = Date{2007, 12, 31}.dayNumber();

constexpr std::array<std::string_view, 40> kAdjectives = {
    "Dark", "Eternal", "Crimson", "Silent", "Iron", "Lost", "Frozen", "Burning", "Hidden", "Savage",
    "Golden", "Shadow", "Broken", "Wild", "Ancient", "Rogue", "Steel", "Grim", "Cosmic", "Thunder",
    "Neon", "Blood", "Royal", "Last", "Mystic", "Twisted", "Hollow", "Stormy", "Red", "Black",
    "Wicked", "Final", "Super", "Mega", "Turbo", "Grand", "Little", "Mighty", "Fearless", "Quiet"};
constexpr std::array<std::string_view, 40> kNouns = {
    "Empire", "Legion", "Kingdom", "Racer", "Knight", "Dungeon", "Galaxy", "Frontier", "Warrior", "Island",
    "Castle", "Commando", "Fortress", "Pirates", "Dragon", "Outpost", "Circuit", "Colony", "Hunter", "Tactics",
    "Quest", "Arena", "Strike", "Rally", "Odyssey", "Siege", "Tycoon", "Saga", "Crusade", "Horizon",
    "Ninja", "Mech", "Skater", "Soldier", "Wizard", "Detective", "Pilot", "Voyage", "Clash", "Realm"};
constexpr std::array<std::string_view, 16> kSubtitles = {
    "Rise of the Fallen", "The Lost Chapter", "Reloaded", "Gold Edition", "Director's Cut", "Battle for the North",
    "Return of the King's Guard", "Origins", "Special Forces", "The Final Hour", "Dawn of Steel", "Revenge",
    "Tournament Edition", "Into the Abyss", "World Tour", "Die Rückkehr"};
constexpr std::array<std::string_view, 20> kSpecialTitles = {
    "Age of Empires", "Barrage Command", "Age of Barrage", "Assassin's Path", "Tom's Garage: Tuning 2",
    "100% Orange Rally", "Stunt_Pilot 2000", "Müller's Fußball Manager", "Gänsehaut: Das Spukhaus",
    "Œuvre: The Painter's Quest", "Café Tycoon", "Mike's 50% Off Sale", "Under_World Racer", "Zoë's Adventure",
    "Dragon's Lair: Reloaded", "Alpha_Centauri 3", "King's Bounty: 99%", "Äpfel & Birnen", "Barrage", "Eye of the Storm"};
constexpr std::array<std::string_view, 60> kWords = {
    "the",     "level",   "enemy",   "door",    "key",     "secret",  "boss",   "weapon", "health",  "armour",
    "press",   "hold",    "during",  "game",    "screen",  "menu",    "unlock", "all",    "items",   "gold",
    "room",    "bridge",  "left",    "right",   "north",   "south",   "chest",  "ammo",   "to",      "and",
    "then",    "before",  "after",   "cave",    "tower",   "switch",  "jump",   "run",    "fight",   "save",
    "point",   "map",     "shield",  "potion",  "mission", "stage",   "quickly", "wall",  "behind",  "under",
    "village", "Schlüssel", "über",  "extra",   "bonus",   "lives",   "code",   "type",   "cheat",   "mode"};
constexpr std::array<std::string_view, 12> kButtons = {"Up", "Down", "Left", "Right", "A", "B",
                                                       "X", "Y", "L", "R", "Start", "Select"};
constexpr std::array<std::string_view, 20> kDevelopers = {
    "Ironforge Studios", "Bluebird Games", "Kestrel Interactive", "Northlight Software", "Red Lantern",
    "Pixelwerk", "Moonbeam Entertainment", "Crowbar Labs", "Silverline", "Tidewater Games",
    "Arcadia Works", "Foxglove", "Hammerfall Digital", "Lumen Soft", "Greywind", "Oakheart",
    "Stormfront Studios", "Zenith Play", "Copperpot", "Nightjar"};

// Weights of the console systems, in the order of consoleSystems().
constexpr std::array<int, 17> kSystemWeights = {4, 1, 8, 3, 8, 1, 7, 6, 10, 18, 2, 3, 6, 4, 4, 8, 7};

// Makes a lower-case ASCII name for URLs. Each run of other bytes, including those of UTF-8
// letters, becomes one hyphen, and none is left at either end: "Tom's Garage: Tuning 2" gives
// tom-s-garage-tuning-2. Input without ASCII letters or digits gives "x", so a URL part is never
// empty.
std::string slug(std::string_view s) {
  std::string out;
  for (char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    } else if (c >= 'A' && c <= 'Z') {
      out += char(c - 'A' + 'a');
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "x" : out;
}

std::string makeTitle(Random& r) {
  // About 8 titles in 1000 come from the fixed list, so even a small catalogue is likely to hold
  // some of them.
  if (r.permille(8)) return std::string(r.pick(kSpecialTitles));
  std::string t;
  if (r.percent(20)) t += "The ";
  t += r.pick(kAdjectives);
  t += ' ';
  t += r.pick(kNouns);
  // One roll picks the ending: 15 % a sequel number, 15 % a subtitle, 5 % a year, and the
  // remaining 65 % nothing.
  int roll = r.below(100);
  if (roll < 15) {
    t += ' ' + std::to_string(r.between(2, 5));
  } else if (roll < 30) {
    t += ": ";
    t += r.pick(kSubtitles);
  } else if (roll < 35) {
    t += " ";
    t += std::to_string(r.between(1995, 2008));
  }
  return t;
}

// Lines of text, about size bytes long.
std::string makeText(Random& r, int size, bool walkthrough) {
  std::string out;
  out.reserve(std::size_t(size) + 100);
  int line = 0;
  // The size is checked between lines only, so the text can run over by part of a line; the
  // trailing newlines are cut afterwards.
  while (int(out.size()) < size) {
    int kind = r.below(10);
    if (walkthrough && line % 40 == 0) {
      out += "Part " + std::to_string(line / 40 + 1) + ": the ";
      out += r.pick(kAdjectives);
      out += ' ';
      out += r.pick(kNouns);
    } else if (!walkthrough && kind < 3) {
      out += "Code: ";
      int n = r.between(3, 8);
      for (int k = 0; k < n; ++k) {
        if (k) out += ", ";
        out += r.pick(kButtons);
      }
    } else if (kind < 4) {
      line++;
      out += '\n';  // an empty line between paragraphs
      continue;
    } else {
      int words = r.between(6, 14);
      for (int k = 0; k < words; ++k) {
        if (k) out += ' ';
        std::string_view w = r.pick(kWords);
        // Only ASCII letters are raised. A word such as "über" starts with a byte outside a to z
        // and is copied unchanged, which keeps its UTF-8 sequence whole.
        if (k == 0 && w[0] >= 'a' && w[0] <= 'z') {
          out += char(w[0] - 'a' + 'A');
          out += w.substr(1);
        } else {
          out += w;
        }
      }
      out += '.';
    }
    out += '\n';
    ++line;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A 16 x 16 bitmap of 24-bit pixels in two colours of the seed.
std::string makeBitmap(Random& r) {
  // A row takes 48 bytes, already a multiple of four, so the format's row padding is not needed.
  // Another width may need it.
  constexpr int kW = 16, kH = 16, kRow = kW * 3, kPixels = kRow * kH;
  std::string b;
  // Writes the low byte first by shifting, so the header is the same on machines of either byte
  // order.
  auto u16 = [&](int v) { b += char(v & 0xFF); b += char((v >> 8) & 0xFF); };
  auto u32 = [&](int v) { u16(v & 0xFFFF); u16((v >> 16) & 0xFFFF); };
  b += "BM";
  // The headers take 14 + 40 = 54 bytes and the pixels 768, so the file is 822 bytes long. The
  // pixel offset written below is the same 54.
  u32(54 + kPixels);
  u32(0);
  u32(54);
  u32(40);
  u32(kW);
  u32(kH);
  u16(1);
  u16(24);
  u32(0);
  u32(kPixels);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  std::uint64_t c1 = r.next(), c2 = r.next();
  int shape = r.between(2, 7);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Draws a chequerboard with cells of shape pixels. With shape 4, pixel (5, 0) gives 1 + 0,
      // which is odd, so it takes c1. Only the low three bytes of the colour are used.
      std::uint64_t c = ((x / shape + y / shape) % 2) ? c1 : c2;
      b += char(c & 0xFF);
      b += char((c >> 8) & 0xFF);
      b += char((c >> 16) & 0xFF);
    }
  }
  return b;
}

struct Generator {
  SyntheticShape shape;
  std::uint64_t seed;

  // Builds count entries with ids from 1 in the order they are written, since the engine numbers
  // inserted rows the same way. textRange holds the lowest and highest text size asked of
  // makeText.
  void entries(Collection c, int count, const int (&textRange)[2], CatalogueWriter& w) {
    Random r(mix(seed, static_cast<std::uint64_t>(c)));
    std::set<std::string> keys;
    std::set<std::string> seiten;
    const bool konsole = c == Collection::Konsole, own = c == Collection::Own, walk = c == Collection::Walk;
    const std::string prefix(collectionTable(c).substr(0, 1));
    for (int i = 1; i <= count; ++i) {
      Entry e;
      e.collection = c;
      e.id = i;
      if (konsole) {
        int total = 0;
        for (int wgt : kSystemWeights) total += wgt;
        // Weighted choice by subtraction. The weights add up to 100; a roll of 14 loses 4, 1 and
        // 8, leaving 1, which is below the fourth weight 3, so index 3 is taken. The weights must
        // match consoleSystems() in number and order.
        int roll = r.below(total);
        std::size_t s = 0;
        while (roll >= kSystemWeights[s]) roll -= kSystemWeights[s++];
        e.system = consoleSystems()[s];
      } else if (own) {
        e.system = ownSystems()[std::size_t(r.below(int(ownSystems().size())))];
      }
      if (konsole || own) {
        int k = r.below(100);
        // Splits 60, 15, 15 and 10 % over the four kinds; k = 80 gives index 2.
        e.art = entryKinds()[k < 60 ? 0 : k < 75 ? 1 : k < 90 ? 2 : 3];
      }
      // Titles are unique in cheat and walk; console and own titles repeat over systems and kinds.
      for (int attempt = 0;; ++attempt) {
        e.titel = makeTitle(r);
        // The word lists yield a limited number of titles, so after four clashes the entry number
        // is appended. Without it a large catalogue could retry for very long.
        if (attempt > 3) e.titel += " " + std::to_string(i);
        // System and kind are empty for cheat and walk entries, so there the key comes down to the
        // title alone. The newline keeps the three parts from running together.
        std::string key = e.titel + '\n' + e.system + '\n' + e.art;
        if (keys.insert(key).second) break;
      }
      e.text = makeText(r, r.between(textRange[0], textRange[1]), walk || e.art == "Walkthrough");
      // Drawn even when the next test drops the developer, so both outcomes use the same number of
      // draws.
      std::string_view dev = r.pick(kDevelopers);
      if (!r.percent(10)) {
        e.devel = std::string(dev);
        e.devurl = "https://" + slug(dev) + ".example.com/";
      }
      // Origin and dates.
      if (own) {
        e.adate = fromDayNumber(r.between(kFirstDay, kLastDay));
      } else {
        int o = r.below(100);
        // 80 % get flag 1, 12 % flag 2 and 8 % flag 0. The flag is settled before the day because
        // it limits the range the day is drawn from.
        e.flag = o < 80 ? 1 : o < 92 ? 2 : 0;
        int day = e.flag == 1 ? r.between(kFirstDay, kRelease - 1)
                  : e.flag == 2 ? r.between(kRelease, kLastDay)
                                : r.between(kFirstDay, kLastDay);
        e.adate = fromDayNumber(day);
        // Prefix and number together keep page names unique across the collections, as the reader
        // demands: c-17 and w-17 do not clash.
        if (e.flag != 0) e.seite = prefix + "-" + std::to_string(i);
        // Drawing from the entry's own day onwards keeps an update from preceding the entry.
        if (r.percent(30)) e.udate = fromDayNumber(r.between(day, kLastDay));
      }
      if (r.percent(10)) e.edate = fromDayNumber(r.between(e.adate.dayNumber(), kLastDay));
      // Up to three years before the entry's date, so 1989 to 2007 for the dates used here. One
      // entry in twenty keeps 0, meaning not given.
      if (!r.percent(5)) e.year = std::min(2011, std::max(1980, e.adate.year - r.between(0, 3)));
      e.rate = r.percent(60) ? 0 : r.between(1, 5);
      // Of the 70 % that have views, a tenth draw from up to 5000 and the rest from up to 200, so
      // high counts are rare.
      e.wieoft = r.percent(30) ? 0 : r.between(1, r.percent(10) ? 5000 : 200);
      if (r.percent(2)) e.favorit = 1;
      // Attachments: the flags follow what is attached.
      if (r.percent(5)) {
        Attachment a;
        // Prefix and entry number keep the name unique, as pictures of all collections share one
        // folder.
        a.name = "pic" + prefix + std::to_string(i) + ".bmp";
        a.path = "pictures/" + a.name;
        a.bytes = makeBitmap(r);
        e.picture = a;
        e.graphicflag = "Yes";
      }
      // Note and flag are set together, because the reader rejects a flag that disagrees with what
      // is attached. The same holds for pictures and files.
      if (r.percent(4)) {
        e.note = makeText(r, r.between(40, 400), false);
        e.noteflag = "Yes";
      }
      if (r.percent(1)) {
        int files = r.between(1, 2);
        for (int k = 1; k <= files; ++k) {
          Attachment a;
          // The running number k keeps two files of one entry apart, as in filec12-1.txt and
          // filec12-2.txt.
          a.name = "file" + prefix + std::to_string(i) + "-" + std::to_string(k) + ".txt";
          a.path = "files/" + a.name;
          a.bytes = makeText(r, r.between(200, 3000), false);
          a.description = "Notes on " + e.titel;
          e.files.push_back(std::move(a));
        }
        e.fileflag = "Yes";
      }
      if (r.percent(3)) {
        int links = r.between(1, 3);
        for (int k = 1; k <= links; ++k) {
          e.gamelinks.push_back("https://fans.example.org/" + slug(e.titel) + "/" + std::to_string(k));
        }
      }
      w.AddEntry(e);
    }
  }

  // Writes the rows that belong to no entry collection. The number of links follows the scale,
  // while the 26 option rows and 12 update rows are the same at each scale.
  void rest(CatalogueWriter& w) {
    Random r(mix(seed, 9));
    const auto& cats = linkCategories();
    for (int i = 1; i <= shape.links; ++i) {
      Link l;
      l.id = i;
      // Takes the categories in turn, so each one is covered once there are at least as many links
      // as categories.
      l.art = cats[std::size_t(i - 1) % cats.size()];
      l.titel = std::string(r.pick(kAdjectives)) + " " + l.art + " " + std::to_string(i);
      l.url = "https://site" + std::to_string(i) + ".example.org/";
      if (r.percent(30)) l.email = "info@site" + std::to_string(i) + ".example.org";
      l.date = fromDayNumber(r.between(kFirstDay, kLastDay));
      if (r.percent(40)) l.text = makeText(r, r.between(40, 300), false);
      if (r.percent(10)) {
        Attachment a;
        a.name = "logo" + std::to_string(i) + ".bmp";
        a.path = "pictures/" + a.name;
        a.bytes = makeBitmap(r);
        l.graphic = a;
        l.graphicflag = 1;
      }
      w.AddLink(l);
    }
    constexpr std::array<std::string_view, 5> kFonts = {"Arial", "Tahoma", "Verdana", "Courier New", "Times New Roman"};
    for (int id = 1; id <= 26; ++id) {
      OptionRow o;
      o.id = id;
      o.fontname = std::string(r.pick(kFonts));
      // The mask clears the top byte, leaving a plain 24-bit colour. The extra draw happens only
      // when the fixed colour is not chosen.
      o.fontcolor = r.percent(50) ? 0x80000008u : std::uint32_t(r.next() & 0x00FFFFFF);
      o.color = r.percent(50) ? 0x00FFFFFFu : std::uint32_t(r.next() & 0x00FFFFFF);
      w.AddOption(o);
    }
    for (int id = 1; id <= 12; ++id) {
      UpdateRow u;
      u.id = id;
      u.issue = "Monthly update " + std::to_string(id) + " of 2007";
      u.ok = r.percent(70) ? "installed" : "available";
      w.AddUpdate(u);
    }
  }
};

}  // namespace

// Matches the exact lower-case words; other text gives nullopt and leaves the error to the caller.
std::optional<SyntheticScale> parseScale(std::string_view text) {
  if (text == "small") return SyntheticScale::Small;
  if (text == "full") return SyntheticScale::Full;
  if (text == "x10") return SyntheticScale::X10;
  return std::nullopt;
}

SyntheticShape shapeOf(SyntheticScale scale) {
  SyntheticShape s;
  // Full and X10 share one set of numbers, so a changed count keeps the tenfold ratio.
  if (scale == SyntheticScale::Full || scale == SyntheticScale::X10) {
    const int times = scale == SyntheticScale::X10 ? 10 : 1;
    s.cheat = 20000 * times;
    s.walk = 5000 * times;
    s.konsole = 15000 * times;
    s.own = 1000 * times;
    s.links = 300 * times;
  } else {
    s.cheat = 1500;
    s.walk = 150;
    s.konsole = 1200;
    s.own = 150;
    s.links = 40;
  }
  // Set outside the branches so that the text lengths are the same at each scale and only the row
  // counts differ.
  s.cheatText[0] = 500;
  s.cheatText[1] = 5000;
  s.walkText[0] = 10000;
  s.walkText[1] = 150000;
  s.konsoleText[0] = 300;
  s.konsoleText[1] = 4000;
  s.ownText[0] = 300;
  s.ownText[1] = 3000;
  return s;
}

// The order of the calls fixes the order of the rows but not their content, as each call starts
// its own stream. The result counts entries only, without links, options and updates: 1500 + 150 +
// 1200 + 150 = 3000 for Small.
int writeSynthetic(SyntheticScale scale, std::uint64_t seed, CatalogueWriter& w) {
  Generator g{shapeOf(scale), seed};
  g.entries(Collection::Cheat, g.shape.cheat, g.shape.cheatText, w);
  g.entries(Collection::Walk, g.shape.walk, g.shape.walkText, w);
  g.entries(Collection::Konsole, g.shape.konsole, g.shape.konsoleText, w);
  g.entries(Collection::Own, g.shape.own, g.shape.ownText, w);
  g.rest(w);
  return g.shape.cheat + g.shape.walk + g.shape.konsole + g.shape.own;
}

}  // namespace quill::catalogue
