#pragma once

// The subcommands that look at records: find and audit read a data file's tree; generate
// makes passwords and needs no file.

#include "command.h"
#include "xml/dom.h"

#include <ostream>
#include <string>

// find FILE TEXT: the records whose description, user, URL, serial number or memo holds the
// text (letter case folded), written as list writes them. Returns how many there were.
long FindRecords(std::ostream& out, const TDOMElement* root, const std::string& text,
                 bool showPasswords);

// audit FILE: one line per finding of the password check, or a line saying there is none.
// Passwords are never written.
void AuditRecords(std::ostream& out, const TDOMElement* root);

// generate [options]: new passwords to standard output. Returns the exit status; wrong
// usage fails as the other commands do.
int Generate(const Arguments& args);
