#pragma once

// The requests to end that come to the process rather than to her window: on POSIX the signals
// SIGTERM, SIGINT and SIGHUP, on Windows a console's Ctrl+C, Ctrl+Break or close. Each one quits
// the event loop (status 0) from the GUI thread, so everything that ends with the loop ends as
// after any other quit: the alarm's threads are shut and joined, the players stop.
// Called once, after the application object exists and before its event loop runs; a request
// that comes in between is kept until the loop runs.
void quitOnEndRequests();
