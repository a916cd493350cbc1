// What happens to an output that exists already: never replaced without
// the user's word. -y gives it, -n withholds it; with neither, huevideo asks
// on a terminal (as ffmpeg does) and stops everywhere else.
#pragma once
#include <functional>
#include <string>

#include "linux/huevideo/job/job_options.h"

// Asks the user `question`; true for yes.
using AskUser = std::function<bool(const std::string& question)>;

// Returns when the job may go on to write `output` (nothing is there, or
// the user agreed); a failure at the stage "output" naming it otherwise.
// `ask` is called only when `canAsk`. A symbolic link counts as there, even
// one that points nowhere; a folder or a read-only file is left to the
// output's own checks, which refuse it whatever the policy.
void checkExistingOutput(const std::string& output, ExistingOutput policy, bool canAsk, const AskUser& ask);

// The question on standard error, the answer from standard input: yes only
// for a line starting "y" or "Y". Ctrl-C while it waits is the interruption.
bool askOnTerminal(const std::string& question);

// Whether the user can be asked: standard input is a terminal that the job
// does not read its input from.
bool canAskUser(const JobOptions& options);
