// The formatted values of an export's number, date and time columns, taken while a width pass reads
// the rows (the export thread mostly waits for the server then) and kept in a spool in the order they
// came, so that the written rows need not format them again; or every cell as it is shown, so that
// the written rows need not be read from the source again.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "spool.h"

class TVortaCol;

// Per row one record, per column the source text and its formatted text, or two nulls where there is
// none; where the rows keep widths, also the width the pass measured of the cell's text (a null
// where it measured none). The written rows take a value only where their cell's text is the same as
// the one it was formatted from; any other cell, and every cell once the spool's file fails, is
// formatted as it comes.
class TPreparedRows {
public:
  // prefix names the spool's temporary file ("vantory-txt"); widths: the cells also keep a width.
  TPreparedRows(int columns, const std::string& prefix, bool widths = false);
  ~TPreparedRows();
  TPreparedRows(const TPreparedRows&) = delete;
  TPreparedRows& operator=(const TPreparedRows&) = delete;

  // The width pass's cell of the next column (each row's cells come in column order), with its
  // formatted text where the pass formatted it, and the width it measured (none below 0; kept only
  // where the rows keep widths).
  void Add(std::string_view text, const std::string* formatted, int width = -1);
  // Moves to the next row; false when there is none (or the file failed).
  bool NextRow();
  // The formatted value of column `column` of the current row when it was formatted from text.
  bool Find(int column, std::string_view text, std::string_view& shown) const;
  // Find's formatted value (false where none) and the width measured (-1 where none) of column
  // `column` of the current row, where they were kept of text.
  bool Find(int column, std::string_view text, std::string_view& shown, int& width) const;
  // Gives the cell of the current row its formatted value where the width pass formatted it from the
  // cell's fetched text; false where it did not (the cell is then left as it is).
  bool Take(TVortaCol& cell) const;

private:
  int columns_;
  int stride_;                   // the fields per column: source, formatted and where kept width
  std::unique_ptr<TRecordSpool> spool_;  // the row the width pass is giving goes straight in
  std::int64_t read_ = 0;        // the next row to read back
};

// Every cell of an export's rows as it will be shown (the NULL text, the formatted value, or the text
// as it came) with the width a width pass measured of it, kept in a spool in the order the pass read
// the rows, so that the rows are read back from it rather than from the source. It counts the rows
// the pass skipped before its first, so that moving through it is moving through the source.
// Where the spool's file cannot be made or written (a full, missing or unwritable temporary folder),
// the rows are no longer kept (the file is closed at once): Failed() says so and Failure() why, and
// the rows must be read from the source again.
class TShownRows final : public TVortaRowReplay {
public:
  // prefix names the spool's temporary file ("vantory-pdf").
  TShownRows(int columns, const std::string& prefix);
  ~TShownRows() override;

  // While the pass reads: a row it skipped, then each row's cells in column order (a width below 0
  // where it measured none); and at its end, EndPass, which writes the rest of the spool to its file.
  void Skipped() { ++skipped_; }
  void Add(std::string_view shown, int width);
  void EndPass();

  bool Failed() const { return !spool_; }
  const std::string& Failure() const { return failure_; }
  // The bytes the spool's file takes, or would have taken, for the rows given so far.
  std::uint64_t Room() const { return room_; }

  // Reading back (TVortaRowReplay): where the pass began, and on.
  bool First() override;
  bool Next() override;
  // The cell of column `column` of the current row (one past those skipped): its shown text (valid
  // until the row moves) and the width kept with it (-1 where none).
  std::string_view Shown(int column) const;
  int Width(int column) const;

private:
  bool Load();
  void Fail(const ESpoolError& e) noexcept;
  int columns_;
  std::unique_ptr<TRecordSpool> spool_;  // none once it failed
  std::string failure_;
  std::uint64_t room_ = 0;
  std::uint64_t rowBytes_ = 0;  // the strings' bytes of the row being given
  int added_ = 0;               // ... and its cells so far
  std::int64_t skipped_ = 0;  // the rows the pass skipped
  std::int64_t at_ = 0;       // the current row, counted from where the pass began
};

// The width pass of an exporter that measures its rows before it writes them: it goes through the
// rows the export loop will write (from the same start, past the same skipped rows, to the same
// limits; a stop asked for ends it with the widths found so far) and hands each to the exporter's
// measuring, which reads the row's cells and gives them to `kept` as they are shown.
// Afterwards the rows are read back from `kept` (Run returns true), or from the source again where
// there is no `kept` (it then stands where the pass began). Where the kept rows failed (no room in
// the temporary folder) the rows are read from the source again too, and a warning says so; where
// the source cannot give them again (a statement read as it runs, or a pass from the current row
// that lost its place), the export fails and says how much room the rows need.
class TWidthPass {
public:
  // document names the output in the error ("the PDF").
  TWidthPass(TVorta& exporter, TShownRows* kept, std::string document);
  ~TWidthPass();
  TWidthPass(const TWidthPass&) = delete;
  TWidthPass& operator=(const TWidthPass&) = delete;

  // measureRow() fetches and measures the current row; false ends the pass there.
  template <class MeasureRow>
  bool Run(MeasureRow&& measureRow) {
    try {
      Begin();
      while (More()) {
        if (!measureRow() || exporter_.CurrentRecordOnly) break;
        exporter_.Next();
      }
      return End();
    } catch (...) {
      Abandon();
      throw;
    }
  }

private:
  void Begin();
  bool More();
  bool End();
  void ReadAgain();
  void Abandon() noexcept;
  TVorta& exporter_;
  TShownRows* kept_;
  std::string document_;
  bool marked_ = false;
  TBookmark mark_{};
};
