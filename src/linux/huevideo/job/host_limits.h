// What the limits a job runs under leave its host program, which must start
// under Wine: a job that cannot start it is refused in one line that names
// the limit, before any work, instead of failing later with Wine's words or
// none at all.
#pragma once
#include <string>

// The environment the host program is started in: TMPDIR, where set, must
// be an absolute path of a folder this user may write (Wine's server makes
// its folder there). The soft limit of open files is raised as far as the
// hard one allows (to 4096 at most): Wine takes a few for every thread of
// the host program. A failure at the stage "filter" naming TMPDIR, or the
// limit of open files where even one worker cannot start under it.
void prepareHostEnvironment();

// The most workers the host program may have under a low limit of open
// files (each takes a few under Wine); 0 where the limit is not low. Under
// fewer than its least, prepareHostEnvironment() refused the job.
int hostWorkersWithinLimits();

// Words that tell a host program's failure's likely cause: a limit of open
// files lower than Wine is comfortable with, or of address space; empty
// when neither is set low.
std::string limitsHint();
