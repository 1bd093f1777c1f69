/*
 * Renders one Stats value as an HTML page with an embedded SVG chart, or as JSON. Both forms pass
 * the row keys through validUtf8, since those are raw bytes from clients; the HTML and SVG paths
 * go on to escape markup characters. The helpers at the top format numbers, check UTF-8 and build
 * tables, and a missing average appears as a dash in HTML and as null in JSON. Nothing here keeps
 * state or touches the database, so the two forms agree when given the same Stats.
 */
#include "server/StatsPage.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace zephlan::server {

namespace {

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string orDash(const std::optional<double>& v, int decimals) { return v ? fixed(*v, decimals) : "–"; }

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t utf8Length(const std::string& s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  // Picks the length from the lead byte. C0 and C1 could only begin overlong forms, F5 and above
  // would pass U+10FFFF, and 80 to BF are continuation bytes, so all of these give 0.
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  // The length is checked before the continuation bytes are read, so a sequence cut off at the end
  // of the string counts as invalid.
  if (!n || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
  if (c == 0xE0 && b(i + 1) < 0xA0) return 0;
  // ED A0 80 would decode to U+D800, the first surrogate.
  if (c == 0xED && b(i + 1) > 0x9F) return 0;
  // F0 must be followed by at least 90, which gives U+10000; anything lower fits in three bytes.
  if (c == 0xF0 && b(i + 1) < 0x90) return 0;
  // F4 90 80 80 would be U+110000, one past the last code point.
  if (c == 0xF4 && b(i + 1) > 0x8F) return 0;
  return n;
}

// The keys are cleaned because dump() throws on strings that are not valid UTF-8. A null key2
// leaves that member out of the objects.
nlohmann::json rowsJson(const std::vector<StatsRow>& rows, const char* key, const char* key2) {
  auto a = nlohmann::json::array();
  for (const auto& r : rows) {
    nlohmann::json o;
    o[key] = StatsPage::validUtf8(r.key);
    if (key2) o[key2] = StatsPage::validUtf8(r.key2);
    o["loads"] = r.loads;
    o["flights"] = r.flights;
    o["avgFlightSeconds"] = r.avgFlightSeconds ? nlohmann::json(*r.avgFlightSeconds) : nlohmann::json(nullptr);
    o["avgDistanceMetres"] = r.avgDistanceMetres ? nlohmann::json(*r.avgDistanceMetres) : nlohmann::json(nullptr);
    a.push_back(o);
  }
  return a;
}

// The headings go in unescaped, so pass only fixed text. An empty head2 drops the second column
// from the header and the rows alike.
std::string table(const std::vector<StatsRow>& rows, const std::string& head, const std::string& head2) {
  std::string h = "<table><tr><th>" + head + "</th>" + (head2.empty() ? "" : "<th>" + head2 + "</th>") +
                  "<th>loads</th><th>flights</th><th>average flight (s)</th><th>average distance (m)</th></tr>\n";
  for (const auto& r : rows) {
    h += "<tr><td>" + StatsPage::escapeHtml(r.key) + "</td>";
    if (!head2.empty()) h += "<td>" + StatsPage::escapeHtml(r.key2) + "</td>";
    h += "<td class=n>" + std::to_string(r.loads) + "</td><td class=n>" + std::to_string(r.flights) +
         "</td><td class=n>" + orDash(r.avgFlightSeconds, 1) + "</td><td class=n>" + orDash(r.avgDistanceMetres, 1) +
         "</td></tr>\n";
  }
  if (rows.empty()) h += "<tr><td colspan=6>no records yet</td></tr>\n";
  return h + "</table>\n";
}

}  // namespace

std::string StatsPage::validUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8Length(s, i);
    // Only one byte is skipped, so decoding picks up again at the next possible start. E2 82 41
    // becomes U+FFFD, U+FFFD, "A": the broken sequence does not swallow the letter after it.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

std::string StatsPage::escapeHtml(const std::string& bytes) {
  std::string out;
  // Working byte by byte is enough, since the bytes of a multi-byte character are all 0x80 or
  // above and match none of the cases. The cast below matters for them: as negative chars they
  // would pass for control bytes.
  for (char c : validUtf8(bytes)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t')
          out += "&#xFFFD;";  // control bytes are not allowed in HTML text
        else
          out += c;
    }
  }
  return out;
}

std::string StatsPage::chartSvg(const Stats& s) {
  const int w = 640, h = 220, left = 44, bottom = 34, top = 14, right = 10;
  int64_t maxCount = 1;
  for (const auto& r : s.perDay) maxCount = std::max({maxCount, r.loads, r.flights});
  // A round top for the axis that splits into four whole steps: 4, 8, 20, 40, 80, 200, ...
  int64_t axis = 4;
  // For a highest count of 37 the first pass tries 4, 8 and 20, and the next stops at 40, giving
  // grid labels 0, 10, 20, 30 and 40. The axis starts at 4, so a chart without records still has a
  // scale and never divides by zero.
  for (int64_t scale = 1; axis < maxCount; scale *= 10) {
    for (int64_t m : {4, 8, 20}) {
      axis = m * scale;
      if (axis >= maxCount) break;
    }
  }
  double plotW = w - left - right, plotH = h - top - bottom;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
                    std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
                    "\" role=\"img\" aria-label=\"loads and flights per day\" font-family=\"sans-serif\" "
                    "font-size=\"11\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  for (int i = 0; i <= 4; ++i) {
    // SVG's y grows downwards, so heights are subtracted from the bottom of the plot: with plotH =
    // 220 - 14 - 34 = 172, the lines run from y = 186 for 0 up to y = 14 for the top.
    double y = top + plotH - plotH * i / 4;
    svg += "<line x1=\"" + fixed(left, 1) + "\" y1=\"" + fixed(y, 1) + "\" x2=\"" + fixed(w - right, 1) + "\" y2=\"" +
           fixed(y, 1) + "\" stroke=\"#ddd\"/>\n";
    svg += "<text x=\"" + fixed(left - 6, 1) + "\" y=\"" + fixed(y + 4, 1) + "\" text-anchor=\"end\">" +
           std::to_string(axis * i / 4) + "</text>\n";
  }
  size_t n = s.perDay.size();
  double slot = n ? plotW / static_cast<double>(n) : plotW;
  // Two bars take at most 76% of a day's slot, which leaves a gap between days. For 14 days the
  // slot is 586 / 14 = 41.9 and a bar 15.9 wide; the cap of 24 applies at nine days or fewer.
  double bar = std::min(24.0, slot * 0.38);
  for (size_t i = 0; i < n; ++i) {
    const auto& r = s.perDay[i];
    // The left edge of the pair, placed so that the two bars meet at the middle of the slot; x0 +
    // bar is that middle, where the day label is centred too.
    double x0 = left + slot * static_cast<double>(i) + slot / 2 - bar;
    auto rect = [&](double x, int64_t v, const char* colour, const char* what) {
      // On an axis of 40 a count of 20 is 172 * 20 / 40 = 86 high, with its top at y = 100.
      double bh = plotH * static_cast<double>(v) / static_cast<double>(axis);
      svg += "<rect x=\"" + fixed(x, 1) + "\" y=\"" + fixed(top + plotH - bh, 1) + "\" width=\"" + fixed(bar, 1) +
             "\" height=\"" + fixed(bh, 1) + "\" fill=\"" + colour + "\"><title>" + escapeHtml(r.key) + ": " +
             std::to_string(v) + " " + what + "</title></rect>\n";
    };
    rect(x0, r.loads, "#7aa6d8", "loads");
    rect(x0 + bar, r.flights, "#e08a3c", "flights");
    // Label every day when there are few, else about eight labels.
    size_t every = n <= 10 ? 1 : (n + 7) / 8;
    // The step is rounded up: 14 days give 21 / 8 = 2 and seven labels, 30 days give 37 / 8 = 4
    // and eight. A full date loses its year, so "2026-12-24" is shown as "12-24".
    if (i % every == 0)
      svg += "<text x=\"" + fixed(x0 + bar, 1) + "\" y=\"" + fixed(h - bottom + 14, 1) + "\" text-anchor=\"middle\">" +
             escapeHtml(r.key.size() >= 10 ? r.key.substr(5) : r.key) + "</text>\n";
  }
  if (n == 0)
    svg += "<text x=\"" + fixed(left + plotW / 2, 1) + "\" y=\"" + fixed(top + plotH / 2, 1) +
           "\" text-anchor=\"middle\" fill=\"#888\">no records in these days</text>\n";
  // SVG paints in document order, so the base line comes after the bars to stay visible over their
  // lower edges.
  svg += "<line x1=\"" + fixed(left, 1) + "\" y1=\"" + fixed(top + plotH, 1) + "\" x2=\"" + fixed(w - right, 1) +
         "\" y2=\"" + fixed(top + plotH, 1) + "\" stroke=\"#444\"/>\n";
  double ly = h - 8;
  svg += "<rect x=\"" + fixed(left, 1) + "\" y=\"" + fixed(ly - 9, 1) +
         "\" width=\"10\" height=\"10\" fill=\"#7aa6d8\"/><text x=\"" + fixed(left + 14, 1) + "\" y=\"" + fixed(ly, 1) +
         "\">loads</text>\n";
  svg += "<rect x=\"" + fixed(left + 64, 1) + "\" y=\"" + fixed(ly - 9, 1) +
         "\" width=\"10\" height=\"10\" fill=\"#e08a3c\"/><text x=\"" + fixed(left + 78, 1) + "\" y=\"" + fixed(ly, 1) +
         "\">flights</text>\n";
  return svg + "</svg>\n";
}

// The chart and the tables arrive as finished markup with their keys already escaped, so they are
// joined as they are; escaping them again would show the tags as text.
std::string StatsPage::html(const Stats& s, const std::string& backend) {
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Zephlan records</title>\n"
      "<style>body{font-family:sans-serif;margin:24px;color:#222;max-width:820px}"
      "table{border-collapse:collapse;margin:8px 0 20px}td,th{border-bottom:1px solid #ddd;padding:3px 10px;"
      "text-align:left}td.n{text-align:right;font-variant-numeric:tabular-nums}"
      ".totals span{display:inline-block;margin-right:28px}.totals b{font-size:1.6em;display:block}"
      "small{color:#777}</style></head><body>\n<h1>Zephlan records</h1>\n<p class=totals>";
  h += "<span><b>" + std::to_string(s.loads) + "</b>loads</span>";
  h += "<span><b>" + std::to_string(s.flights) + "</b>flights</span>";
  h += "<span><b>" + orDash(s.avgFlightSeconds, 1) + " s</b>average flight time</span>";
  h += "<span><b>" + orDash(s.avgDistanceMetres, 1) + " m</b>average distance</span></p>\n";
  h += "<h2>Per day</h2>\n" + chartSvg(s) + table(s.perDay, "day (UTC)", "");
  h += "<h2>Per version</h2>\n" + table(s.perVersion, "version", "");
  h += "<h2>Per platform</h2>\n" + table(s.perPlatform, "platform", "store");
  h += "<p><small>Storage: " + escapeHtml(backend) +
       ". The same figures as JSON: <a href=\"/Zephlan/stats.json\">/Zephlan/stats.json</a>.</small></p>\n";
  return h + "</body></html>\n";
}

// nlohmann::json sorts object members by name, so the order of the assignments does not set the
// order in the output.
std::string StatsPage::json(const Stats& s, const std::string& backend) {
  nlohmann::json j;
  j["storage"] = backend;
  j["loads"] = s.loads;
  j["flights"] = s.flights;
  j["avgFlightSeconds"] = s.avgFlightSeconds ? nlohmann::json(*s.avgFlightSeconds) : nlohmann::json(nullptr);
  j["avgDistanceMetres"] = s.avgDistanceMetres ? nlohmann::json(*s.avgDistanceMetres) : nlohmann::json(nullptr);
  j["perDay"] = rowsJson(s.perDay, "day", nullptr);
  j["perVersion"] = rowsJson(s.perVersion, "version", nullptr);
  j["perPlatform"] = rowsJson(s.perPlatform, "platform", "store");
  return j.dump(2) + "\n";
}

}  // namespace zephlan::server
