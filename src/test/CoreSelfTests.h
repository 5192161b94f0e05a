#pragma once

// Developer self-tests of the contact model, the contact requests, text
// conversions, digests, the gzip streams, regular expressions and the date
// text. Nothing in the system calls them; they are run by hand (see
// tesvara-selftest) and print their results, one line at a time, to the
// standard output.

#include <string>

namespace tesvara {

class Contact;

void listTest();
void xmlEscapeTest();
void base64Test();
void sha256Test();
void printElapsedTime();
void dateTest();
void boolTest();
void allContactsTest();
void gzipTest();
void contactXmlTest();
bool addContactsTest();
bool prepareTestContacts();
void contactMatchTest();
void contactSortTest();
void regexTest();
void headerFieldTest();

// The start time printElapsedTime measures from (seconds of the clock); a
// harness that wants a timing sets it.
void setElapsedTimeStart(double seconds);

void printContactXml(const Contact& contact);
// Fills the canned contacts once; false when they are already built.
bool buildTestContacts();
// The value of the first header line named `name` (ignoring case), up to the
// line's end; false, with `value` untouched, when there is none.
bool extractHeaderField(const std::string& headers, const std::string& name, std::string& value);

} // namespace tesvara
