// A dictated table ("table headers name column role new row Ann column lead") becomes a Markdown
// pipe table: header line, separator line, one line per data row.
#include <algorithm>
#include <string_view>
#include <vector>

#include "cleanup/internal/patterns.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "cleanup/internal/utilities.h"
#include "core/regex.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;
using Row = std::vector<std::string>;

// Cells joined by " | " between "| " and " |"; missing cells are blank, or named "Col N" in the
// header line.
void append_line(std::string& out, const Row& cells, std::size_t columns, bool header) {
  out += "| ";
  for (std::size_t i = 0; i < columns; ++i) {
    if (i < cells.size()) {
      out += cells[i];
    } else if (header) {
      out += "Col " + std::to_string(i + 1);
    }
    if (i + 1 < columns) out += " | ";
  }
  out += " |\n";
}

std::string render_table(const std::vector<Row>& rows) {
  std::size_t columns = 0;
  for (const Row& row : rows) columns = std::max(columns, row.size());
  std::string table;
  append_line(table, rows.front(), columns, true);
  append_line(table, Row(columns, "---"), columns, false);
  for (std::size_t i = 1; i < rows.size(); ++i) append_line(table, rows[i], columns, false);
  table.pop_back();  // the last line break
  return table;
}

}  // namespace

std::string format_spoken_table(std::string text) {
  if (!holds_phrase(text, "table header")) return text;
  const auto cue = regex_find(cleanup_pattern(RE_TABLE_01), text);
  if (!cue) return text;

  std::vector<Row> rows;
  for (std::string_view piece : regex_split(cleanup_pattern(RE_TABLE_02), std::string_view(text).substr(cue->end))) {
    Row cells = split_table_cells(piece, rows.size());
    if (!cells.empty()) rows.push_back(std::move(cells));
  }
  if (rows.empty()) return text;

  const std::string_view prefix = trim(std::string_view(text).substr(0, cue->start));
  if (prefix.empty()) return render_table(rows);
  return std::string(prefix) + "\n\n" + render_table(rows);
}

}  // namespace kavel
