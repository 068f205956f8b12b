#pragma once

#include "bankfixture.h"
#include "cp1251.h"
#include "tempdir.h"

#include <string>

namespace tavelin::teacher {

// A class folder as a teacher sets it up: a bank of 4 questions a section, an answer list of 7
// entries, an empty results log, an animation and a background picture, and tavelin.ini naming
// them (Windows-1251, CR LF).
struct Room {
    testsupport::TempDir dir;

    Room()
    {
        dir.Write("bank.txt",
                  testsupport::BankFixture::Numbered({4, 4, 4, 4, 4, 4}).QuestionFile());
        dir.Write("answers.txt", testsupport::BankFixture::AnswerListFile(
                                     {"A1", "A2", "A3", "A4", "A5", "A6", "A7"}));
        dir.Write("log.txt", "");
        // The smallest GIF, and a BMP's first bytes.
        dir.Write("anim.gif", std::string("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\1\0\1"
                                          "\0\0\2\2D\1\0;",
                                          35));
        dir.Write("fon.bmp", "BM" + std::string(60, '\0'));
        WriteIni();
    }
    void WriteIni(const std::string &answers = "answers.txt", const std::string &count = "4",
                  const std::string &log = "log.txt") const
    {
        dir.Write("tavelin.ini", *Utf8ToCp1251("bank.txt\r\n" + answers + "\r\n" + log + "\r\n" +
                                               count + "\r\nanim.gif\r\nfon.bmp\r\n"));
    }
};

} // namespace tavelin::teacher
