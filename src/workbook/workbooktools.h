#pragma once

namespace tavelin::workbook {

// Lets the teachers' tools read a workbook (.ods, .xlsx) given as a bank's source: its first
// sheet, through ReadWorkbook, its failures as the tools' errors. Called once, at the start of
// the program that links this library.
void UseWorkbooksInTools();

} // namespace tavelin::workbook
