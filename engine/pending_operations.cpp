// Every engine operation now has its own worker file; this file stays empty.
