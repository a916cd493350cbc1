// The commands of vfhost. Each takes its own name as argv[0] and returns the
// process's exit code; a bad input ends it with a HostFailure.
#pragma once

int runInfo(int argc, char** argv);
int runRender(int argc, char** argv);
int runFilm(int argc, char** argv);
int runBench(int argc, char** argv);
int runEdit(int argc, char** argv);
