<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Cli</name>
    <message>
        <source>Try &apos;%1&apos; for more information.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the number of sessions and of lines, then each session&apos;s number
           and the line number of its start-mark line, separated by a tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prints the number of sessions and of lines of each FILE, then each session&apos;s
number and the line number of its start-mark line, separated by a tab.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the text of one session, as the session view shows it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prints the text of one session of FILE as the window&apos;s session view shows
it, its lines in the source&apos;s encoding (in UTF-8 with --utf8).
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>every session into BASE_fil.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writes every session of each FILE into BASE_fil.txt in DIR and prints the
closing message.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file without the chosen lines into BASE_bak.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writes each FILE without the chosen lines into BASE_bak.txt in DIR and
prints the closing message. At least one of --text, --empty, --spaces.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>start mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>end mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>first line offset, a whole number from -7 to 7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show the first session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show the last session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show session N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write the session&apos;s lines in UTF-8, for a terminal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>drop the lines that contain TEXT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>drop empty lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>drop lines of spaces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>folder of the new files (default: the current directory)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the source&apos;s encoding: auto (the default: detected) or one of UTF-8,
                      windows-1251, KOI8-R, KOI8-U, IBM866, ISO-8859-5,
                      x-mac-cyrillic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>draw the progress line from the start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>draw no progress line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>print this help and exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>print the version and exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>missing command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--encoding: unknown encoding &apos;%1&apos;; supported: auto, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--offset: &apos;%1&apos; is not a whole number from -7 to 7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cuts a text file into sessions, each beginning at a line that holds the
start mark, as the window does.

MARKS are any of --start TEXT, --end TEXT, --offset N; CRITERIA one or more
of --text TEXT, --empty, --spaces; PROGRESS is --progress or --no-progress.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each FILE is handled as if it had been named alone: it gets its own marks
and its outputs, all in the one DIR. The known file names CCat_DayStory.txt,
CCat_Anek.txt and mega1Uni.txt fill in the marks and the offset; the options
override them for every FILE. A FILE that fails is reported and the others
go on. With more than one FILE, scan prints &quot;==&gt; FILE &lt;==&quot; before each
file&apos;s table. Two FILEs whose outputs would have the same name are refused
before anything is written.

On a terminal, scan, export and clean that take longer than about a second
draw a progress line on standard error, erased at the end:
  [2/12] digest.txt: 412.0 MiB of 2.0 GiB, 20%, 610.2 MiB/s, 2 s left
that is the file&apos;s number of all, the bytes read of the bytes to read, the
rate and the time left. Export and clean read each file twice (the scan
then the sessions, the count then the copy), so their total is twice its
size. It is never drawn when standard error is no terminal.

The source&apos;s encoding is detected from its first 64 KiB unless --encoding
names it; scan prints the one in effect. Texts are taken in UTF-8 and must
have a form in that encoding; the outputs keep the source&apos;s encoding.

Exit status:
  0        done
  1        a file could not be read or written, or no such session; with
           several FILEs, any of them failed
  2        a usage error; nothing was read or written
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Examples:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  or:  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See &apos;%1 --help&apos; for the marks, the outputs and the exit status.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos; for %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>missing FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show needs exactly one of --first, --last, --session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; and &apos;%2&apos; would both be written to %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; would be written over &apos;%2&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Engine</name>
    <message>
        <source>Please input START MARK first !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was the first session !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was the last session !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This session not exist !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What the hell shall I do with the file ?!!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File &quot;%1&quot; was successfully filtered and saved as &quot;%2&quot; !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All lines from File &quot;%1&quot; containing &quot;%2&quot; were successfully deleted, new file was created and saved as &quot;%3&quot; !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proceeding file %1 : %2%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid numeric input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new file would overwrite the source file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The source file changed while it was read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The current folder cannot be found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The text &quot;%1&quot; has no form in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is in %1, which is not supported; convert it to UTF-8 first</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sieve::ui::CommandLine</name>
    <message>
        <source>Cuts text files into sessions and writes cleaned copies.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The text file to open, as if chosen with &quot;Choose file&quot;; its new files go into its own folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display this help and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output version information and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: sieveline [options] [FILE]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only one file can be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &apos;sieveline --help&apos; for more information.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sieve::ui::MainWindow</name>
    <message>
        <source>Choose file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save to file *_fil.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First line offset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First Session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>of</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to session No. :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Let&apos;s go !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proceed filtering !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete lines, containing text...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save to file *_bak.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete empty lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete lines with spaces only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose file to work with...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the beginning markring to search and press button START MARK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looks for a LAST session with choosed string</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the end mark and press button END MARK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input offset value for strings to be filtered (to keep first line intact input 0, to delete first line input 1 etc...)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press to scroll down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press to scroll up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows last session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put text here. Program will delete lines containing this text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press to start delete lines !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the previous session (-)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the next session (+)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter in the start mark field: Start mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter in the end mark field: End mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter in &quot;Go to session No. :&quot;: Let&apos;s go !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter in the field of the text to delete: Save to file *_bak.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please drop one file only !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please drop a file, not a folder !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: these keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1 more bytes of this session not shown]</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
