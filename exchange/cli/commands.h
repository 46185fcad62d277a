// The commands of rt11, one a file. Each takes the parsed request and returns the exit
// status (report.h); what went wrong has been told on standard error by then.
#pragma once

#include "arguments.h"

namespace cli {

int listCommand(const Request& request);     // ls
int getCommand(const Request& request);      // get
int putCommand(const Request& request);      // put
int removeCommand(const Request& request);   // rm
int initCommand(const Request& request);     // init
int infoCommand(const Request& request);     // info
int checkCommand(const Request& request);    // check
int catCommand(const Request& request);      // cat
int moveCommand(const Request& request);     // mv
int protectCommand(const Request& request);  // protect
int unprotectCommand(const Request& request);  // unprotect
int squeezeCommand(const Request& request);  // squeeze
int dateCommand(const Request& request);     // date
int bootCommand(const Request& request);     // boot
int mountCommand(const Request& request);    // mount

int runCommand(const Request& request);

}  // namespace cli
