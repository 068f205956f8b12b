#pragma once

// Named sizelimits.h, not limits.h: the engine's folder is on the include path, where a limits.h
// would stand in for the C library's <limits.h>.

// Every size and count limit of the program and the teachers' tools, in one place, so that the
// program and the tools refuse the same files alike and a reader can see what bounds the memory
// and time a hostile or damaged file may cost.
//
// Each limit is far above anything a real class room makes: a limit is there to turn a damaged
// file (a sparse 40 GiB "bank", a device, a file with a count of two thousand million) into a
// clear message naming the file, before any large allocation, never to refuse real work.

#include <cstddef>
#include <cstdint>

namespace tavelin::limits {

// --- Files the program reads (their size, checked before anything is allocated) ---

// The question file. The benchmark bank of 1,000,000 questions is about 55 MiB; the program
// holds about 1.1 times the file in memory.
inline constexpr std::uint64_t kQuestionFileBytes = 512ull << 20;
// The answer list; every entry is shown in the test window's list.
inline constexpr std::uint64_t kAnswerListBytes = 64ull << 20;
// tavelin.ini: six short lines.
inline constexpr std::uint64_t kConfigurationFileBytes = 1ull << 20;
// The animation and the background picture, read whole before they are decoded.
inline constexpr std::uint64_t kPictureFileBytes = 256ull << 20;

// --- Pictures ---

// The largest bitmap a metafile may carry, in pixels (64 MiB of image memory).
inline constexpr std::int64_t kBitmapPixels = 16ll * 1024 * 1024;
// The largest side, in pixels, a metafile is drawn at before the picture box scales it.
inline constexpr int kMetafileNaturalSide = 8192;
// How deeply a metafile may save its drawing state.
inline constexpr std::size_t kMetafileSavedStates = 4096;
// How many drawing objects (pens, brushes, fonts) a metafile may hold at once.
inline constexpr std::size_t kMetafileObjectSlots = 65536;

// --- Spreadsheet workbooks (.ods, .xlsx) a teacher keeps a bank in ---

// The workbook file, read whole: a ZIP archive of XML parts, so some ten times smaller than what
// it holds.
inline constexpr std::uint64_t kWorkbookFileBytes = 64ull << 20;
// One XML part of it, unpacked: read with this cap whatever size the archive declares, so that a
// "ZIP bomb" costs at most this much. A sheet of a million questions is some 150 MiB of XML.
inline constexpr std::uint64_t kWorkbookPartBytes = 256ull << 20;
// How deeply a part nests its elements; a real sheet goes some ten deep.
inline constexpr int kWorkbookXmlDepth = 256;
// A sheet's rows and columns: the most a spreadsheet itself holds. Empty rows and cells at the
// end of a sheet, however many a file repeats, cost nothing.
inline constexpr std::size_t kWorkbookRows = 1u << 20;
inline constexpr std::size_t kWorkbookColumns = 1u << 14;
// The cells kept of one sheet (empty ones before a filled one included), and the bytes of their
// text: a bank of a million questions is three million cells of some 100 MiB. They bound what
// a few bytes repeated over many rows or columns may cost.
inline constexpr std::size_t kWorkbookCells = 8u << 20;
inline constexpr std::uint64_t kWorkbookTextBytes = 256ull << 20;

// --- The teachers' tools ---

// A spreadsheet source of a bank or an answer list, read whole.
inline constexpr std::uint64_t kSourceBytes = 64ull << 20;
// Any other file a tool reads whole to look into it (a tavelin.ini, a picture's first bytes).
inline constexpr std::uint64_t kInspectedFileBytes = 256ull << 20;
// Rows of one table of the results page; a larger group is summarised only.
inline constexpr std::size_t kResultsPageRows = 20000;
// The results log the tools export or put on a page. It is read a chunk at a time, so the limit
// bounds the time a page takes, not memory.
inline constexpr std::uint64_t kResultsLogBytes = 256ull << 20;
// The per-answer log the statistics read, a line at a time: a line is about 600 bytes for a test
// of 30 questions, so this is some 1.7 million tests, years of a school's.
inline constexpr std::uint64_t kAnswersLogBytes = 1ull << 30;
// One line of the per-answer log: a test of 100,000 questions would fit.
inline constexpr std::size_t kAnswersLogLineBytes = 4u << 20;
// The records a pupil's computer keeps while the results log cannot take them: years of tests
// (a record is about 200 bytes). Larger is no such file; it is left alone. It is moved to the
// log a chunk (below) at a time.
inline constexpr std::uint64_t kPendingResultsBytes = 64ull << 20;
// What the results log is read by at a time.
inline constexpr std::size_t kResultsLogChunkBytes = 1u << 20;
// What the teacher's live view of a class reads of the results log at one look, so that a window
// that looks from its timer stays responsive while a large log is read from its start (some
// 20,000 records a look; it looks again at once while more is there). A stretch with no whole
// record in it is read on in steps of this size until one ends.
inline constexpr std::size_t kResultsLogFollowBytes = 4u << 20;
// The marks of a class folder: three short lines and comments.
inline constexpr std::uint64_t kMarksFileBytes = 64u << 10;
// A class register made as a workbook, read back to be put in its place: a row per pupil of the
// tests shown, far below the results log they come from.
inline constexpr std::uint64_t kRegisterWorkbookBytes = 256ull << 20;

} // namespace tavelin::limits
