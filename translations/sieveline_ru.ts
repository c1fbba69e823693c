<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>Cli</name>
    <message>
        <source>Try &apos;%1&apos; for more information.</source>
        <translation>По команде «%1» можно получить дополнительную информацию.</translation>
    </message>
    <message>
        <source>the number of sessions and of lines, then each session&apos;s number
           and the line number of its start-mark line, separated by a tab</source>
        <translation>число сессий и строк, затем номер каждой сессии и через табуляцию
           номер строки с её меткой начала</translation>
    </message>
    <message>
        <source>Prints the number of sessions and of lines of each FILE, then each session&apos;s
number and the line number of its start-mark line, separated by a tab.
</source>
        <translation>Выводит число сессий и строк каждого FILE, затем номер каждой сессии
и через табуляцию номер строки с её меткой начала.
</translation>
    </message>
    <message>
        <source>the text of one session, as the session view shows it</source>
        <translation>текст одной сессии, как его показывает окно</translation>
    </message>
    <message>
        <source>every session into BASE_fil.txt</source>
        <translation>все сессии в BASE_fil.txt</translation>
    </message>
    <message>
        <source>Writes every session of each FILE into BASE_fil.txt in DIR and prints the
closing message.
</source>
        <translation>Записывает все сессии каждого FILE в BASE_fil.txt в папке DIR и выводит
итоговое сообщение.
</translation>
    </message>
    <message>
        <source>the file without the chosen lines into BASE_bak.txt</source>
        <translation>файл без выбранных строк в BASE_bak.txt</translation>
    </message>
    <message>
        <source>Writes each FILE without the chosen lines into BASE_bak.txt in DIR and
prints the closing message. At least one of --text, --empty, --spaces.
</source>
        <translation>Записывает каждый FILE без выбранных строк в BASE_bak.txt в папке DIR
и выводит итоговое сообщение. Нужен хотя бы один из --text, --empty,
--spaces.
</translation>
    </message>
    <message>
        <source>start mark</source>
        <translation>метка начала</translation>
    </message>
    <message>
        <source>end mark</source>
        <translation>метка конца</translation>
    </message>
    <message>
        <source>first line offset, a whole number from -7 to 7</source>
        <translation>сдвиг начала, целое число от -7 до 7</translation>
    </message>
    <message>
        <source>show the first session</source>
        <translation>показать первую сессию</translation>
    </message>
    <message>
        <source>show the last session</source>
        <translation>показать последнюю сессию</translation>
    </message>
    <message>
        <source>show session N</source>
        <translation>показать сессию N</translation>
    </message>
    <message>
        <source>drop the lines that contain TEXT</source>
        <translation>удалить строки, содержащие TEXT</translation>
    </message>
    <message>
        <source>drop empty lines</source>
        <translation>удалить пустые строки</translation>
    </message>
    <message>
        <source>drop lines of spaces</source>
        <translation>удалить строки из одних пробелов</translation>
    </message>
    <message>
        <source>folder of the new files (default: the current directory)</source>
        <translation>папка для новых файлов (по умолчанию текущая)</translation>
    </message>
    <message>
        <source>the source&apos;s encoding: auto (the default: detected) or one of UTF-8,
                      windows-1251, KOI8-R, KOI8-U, IBM866, ISO-8859-5,
                      x-mac-cyrillic</source>
        <translation>кодировка исходного файла: auto (по умолчанию: определить)
                      или одна из UTF-8, windows-1251, KOI8-R, KOI8-U,
                      IBM866, ISO-8859-5, x-mac-cyrillic</translation>
    </message>
    <message>
        <source>share the reading among N threads, 1 to 256 (default: the
                      processors available); 1 reads on one thread</source>
        <translation>читать в N потоков, от 1 до 256 (по умолчанию: по числу
                      доступных процессоров); 1 — в одном потоке</translation>
    </message>
    <message>
        <source>draw the progress line from the start</source>
        <translation>показывать строку хода работы сразу</translation>
    </message>
    <message>
        <source>draw no progress line</source>
        <translation>не показывать строку хода работы</translation>
    </message>
    <message>
        <source>print this help and exit</source>
        <translation>показать эту справку и выйти</translation>
    </message>
    <message>
        <source>print the version and exit</source>
        <translation>показать версию и выйти</translation>
    </message>
    <message>
        <source>missing command</source>
        <translation>не указана команда</translation>
    </message>
    <message>
        <source>--encoding: unknown encoding &apos;%1&apos;; supported: auto, %2</source>
        <translation>--encoding: неизвестная кодировка «%1»; поддерживаются: auto, %2</translation>
    </message>
    <message>
        <source>--offset: &apos;%1&apos; is not a whole number from -7 to 7</source>
        <translation>--offset: «%1» — не целое число от -7 до 7</translation>
    </message>
    <message>
        <source>--threads: &apos;%1&apos; is not a whole number from 1 to 256</source>
        <translation>--threads: «%1» — не целое число от 1 до 256</translation>
    </message>
    <message>
        <source>Cuts a text file into sessions, each beginning at a line that holds the
start mark, as the window does.

MARKS are any of --start TEXT, --end TEXT, --offset N; CRITERIA one or more
of --text TEXT, --empty, --spaces; PROGRESS is --progress or --no-progress.
</source>
        <translation>Делит текстовый файл на сессии, как это делает окно: каждая начинается
со строки, в которой есть метка начала.

MARKS — любые из --start TEXT, --end TEXT, --offset N; CRITERIA — один
или несколько из --text TEXT, --empty, --spaces; PROGRESS — --progress
или --no-progress.
</translation>
    </message>
    <message>
        <source>Examples:</source>
        <translation>Примеры:</translation>
    </message>
    <message>
        <source>  or:  </source>
        <translation>          или: </translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Параметры:</translation>
    </message>
    <message>
        <source>Usage: </source>
        <translation>Использование: </translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>Команды:</translation>
    </message>
    <message>
        <source>See &apos;%1 --help&apos; for the marks, the outputs and the exit status.</source>
        <translation>О метках, результатах и кодах выхода — в «%1 --help».</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1: нужно значение</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1: значение не допускается</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos; for %2</source>
        <translation>неизвестный параметр «%1» для %2</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>лишний аргумент «%1»</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>неизвестный параметр «%1»</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>неизвестная команда «%1»</translation>
    </message>
    <message>
        <source>missing FILE</source>
        <translation>не указан FILE</translation>
    </message>
    <message>
        <source>show needs exactly one of --first, --last, --session</source>
        <translation>для show нужен ровно один из --first, --last, --session</translation>
    </message>
    <message>
        <source>&apos;%1&apos; and &apos;%2&apos; would both be written to %3</source>
        <translation>результаты «%1» и «%2» были бы записаны в один файл %3</translation>
    </message>
    <message>
        <source>&apos;%1&apos; would be written over &apos;%2&apos;</source>
        <translation>результат «%1» был бы записан поверх «%2»</translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <translation>Это папка, а не файл.</translation>
    </message>
    <message>
        <source>the presets in effect in the order they are tried, or the one
           that applies to FILE</source>
        <translation>пресеты в порядке проверки или тот, что
           подходит к FILE</translation>
    </message>
    <message>
        <source>Prints the presets in effect in the order they are tried, each after a line
that says where it comes from (PATH:LINE of its [[preset]], or &quot;built in&quot;);
with FILE, only the one that applies to it, or &quot;no preset applies to FILE&quot;
and exit status 1. FILE need not exist.
</source>
        <translation>Выводит действующие пресеты в том порядке, в котором они проверяются, каждый
после строки о том, откуда он взят (PATH:LINE его [[preset]] или «built in»);
с FILE — только тот, что к нему подходит, или «no preset applies to FILE»
с кодом выхода 1. FILE может не существовать.
</translation>
    </message>
    <message>
        <source>read the presets from PATH instead of the user&apos;s and the
                      system&apos;s presets files (the built-in ones still apply)</source>
        <translation>читать пресеты из PATH вместо файлов пресетов
                      пользователя и системы (встроенные действуют)</translation>
    </message>
    <message>
        <source>apply no preset, not even the built-in ones</source>
        <translation>не применять пресеты, даже встроенные</translation>
    </message>
    <message>
        <source>no start mark: give --start MARK</source>
        <translation>нет начальной метки: задайте --start МЕТКА</translation>
    </message>
    <message>
        <source>nothing to delete: give --text, --empty or --spaces</source>
        <translation>нечего удалять: задайте --text, --empty или --spaces</translation>
    </message>
    <message>
        <source>the lines containing &quot;%1&quot;</source>
        <translation>строки, содержащие «%1»</translation>
    </message>
    <message>
        <source>the empty lines</source>
        <translation>пустые строки</translation>
    </message>
    <message>
        <source>the lines of spaces</source>
        <translation>строки из одних пробелов</translation>
    </message>
    <message>
        <source> and </source>
        <translation> и </translation>
    </message>
    <message>
        <source>Left out of &quot;%1&quot;, a copy of &quot;%2&quot;: %3.</source>
        <translation>Из «%1», копии «%2», исключены %3.</translation>
    </message>
    <message>
        <source>--line-ends: &apos;%1&apos; is none of crlf, lf, source</source>
        <translation>--line-ends: «%1» — не crlf, не lf и не source</translation>
    </message>
    <message>
        <source>--output-encoding: unknown encoding &apos;%1&apos;; supported: %2</source>
        <translation>--output-encoding: неизвестная кодировка «%1»; поддерживаются: %2</translation>
    </message>
    <message>
        <source>each session as the session list shows it: its number, first
           line&apos;s number and text, trailer and length, separated by tabs</source>
        <translation>каждая сессия, как её показывает список сессий: номер, номер и
           текст первой строки, замыкающая строка и длина, через табуляцию</translation>
    </message>
    <message>
        <source>Prints a line for each session of each FILE, as the window&apos;s session list shows
it: its number, the line number of its first shown line, that line&apos;s text, the
trailer line where it stops at a date line or the end mark (else nothing), and
its length in lines, separated by tabs. The texts are at most 1024 bytes of the
lines, in the source&apos;s encoding (in UTF-8 with --utf8).
With more than one FILE, &quot;==&gt; FILE &lt;==&quot; comes before each file&apos;s lines.
</source>
        <translation>Выводит строку для каждой сессии каждого FILE, как её показывает список
сессий окна: номер сессии, номер первой показанной строки, её текст,
замыкающую строку, где сессия кончается на строке с датой или на метке конца
(иначе ничего), и длину в строках, через табуляцию. Тексты — не более 1024
байт строки, в кодировке исходного файла (в UTF-8 с --utf8).
Если FILE несколько, строки каждого идут после «==&gt; FILE &lt;==».
</translation>
    </message>
    <message>
        <source>No such folder.</source>
        <translation>Нет такой папки.</translation>
    </message>
    <message>
        <source>--sessions: &apos;%1&apos; is no list of session numbers and ranges such as 5-100,200</source>
        <translation>--sessions: «%1» — не список номеров и диапазонов сессий вида 5-100,200</translation>
    </message>
    <message>
        <source>--output names one file: give one FILE</source>
        <translation>--output задаёт один файл: укажите один FILE</translation>
    </message>
    <message>
        <source>--output and --out-dir: give one of them</source>
        <translation>--output и --out-dir: укажите что-то одно</translation>
    </message>
    <message>
        <source>--output needs a file</source>
        <translation>--output требует файл</translation>
    </message>
    <message>
        <source>Prints the text of one session of FILE as the window&apos;s session view shows
it: on a terminal in the locale&apos;s character set, else in the source&apos;s encoding
(in UTF-8 with --utf8, the source&apos;s bytes with --raw).
</source>
        <translation>Выводит текст одной сессии FILE так, как его показывает окно: в терминале —
в кодировке локали, иначе — в кодировке исходного файла (в UTF-8 с --utf8,
байты исходного файла с --raw).
</translation>
    </message>
    <message>
        <source>--utf8 and --raw: give one of them</source>
        <translation>--utf8 и --raw: укажите что-то одно</translation>
    </message>
    <message>
        <source>write each session into a file of its own in DIR</source>
        <translation>записать каждую сессию в отдельный файл в DIR</translation>
    </message>
    <message>
        <source>--each and --output: give one of them</source>
        <translation>--each и --output: укажите что-то одно</translation>
    </message>
    <message>
        <source>--name goes with --each</source>
        <translation>--name задаётся вместе с --each</translation>
    </message>
    <message>
        <source>--name: &apos;%1&apos; must hold {n} and no /</source>
        <translation>--name: в «%1» должно быть {n} и не должно быть /</translation>
    </message>
    <message>
        <source>write the session&apos;s lines in UTF-8 (default on a
                      terminal: the locale&apos;s character set)</source>
        <translation>выводить строки сессии в UTF-8 (по умолчанию в
                      терминале — в кодировке локали)</translation>
    </message>
    <message>
        <source>write the session&apos;s lines as the source&apos;s bytes, also on
                      a terminal (the default to a pipe or a file)</source>
        <translation>выводить строки сессии байтами исходного файла, и в
                      терминале (по умолчанию так в канал и в файл)</translation>
    </message>
    <message>
        <source>write the new file to FILE instead (one FILE, no -d);
                      - writes it to standard output, the messages to stderr</source>
        <translation>записать новый файл в FILE (только один FILE, без -d);
                      - пишет его в стандартный вывод, сообщения — в stderr</translation>
    </message>
    <message>
        <source>with --each, the files&apos; names: {base} the source&apos;s
                      name less its extension, {n} the session&apos;s number
                      (default: {base}_{n}.txt)</source>
        <translation>с --each — имена файлов: {base} — имя исходного
                      файла без расширения, {n} — номер сессии
                      (по умолчанию {base}_{n}.txt)</translation>
    </message>
    <message>
        <source>end the outputs&apos; lines with crlf (CR LF, the default),
                      lf, or source (each line&apos;s own ending in the source)</source>
        <translation>завершать строки результатов: crlf (CR LF, по
                      умолчанию), lf или source (окончание каждой строки
                      в исходном файле)</translation>
    </message>
    <message>
        <source>write the outputs in the encoding NAME (default: the
                      source&apos;s), one of those of --encoding</source>
        <translation>записывать результаты в кодировке NAME (по умолчанию —
                      в кодировке исходного файла), одной из тех, что
                      принимает --encoding</translation>
    </message>
    <message>
        <source>the sessions that hold every --containing TERM and no
           --not-containing TERM: number, first line number, first line</source>
        <translation>сессии, где есть каждый --containing TERM и нет ни одного
           --not-containing TERM: номер, номер первой строки, первая строка</translation>
    </message>
    <message>
        <source>Prints each session of FILE that holds every --containing TERM and no
--not-containing TERM: its number, a tab, the line number of its first shown
line, a tab and that line (in UTF-8 on a terminal or with --utf8, else in the
source&apos;s encoding), after FILE: when several are given. A session holds a
term that occurs within one of the lines the export writes for it, its body
and its trailer line, with the offset in effect; the next session&apos;s start-mark
line is never part of it. Exit status as grep&apos;s: 0 when a session matched,
1 when none did, 2 for a usage error or a file that failed.
</source>
        <translation>Выводит каждую сессию FILE, где есть каждый --containing TERM и нет ни одного
--not-containing TERM: её номер, табуляцию, номер её первой показанной строки,
табуляцию и саму строку (в UTF-8 на терминале или с --utf8, иначе в кодировке
источника), с FILE: впереди, когда файлов несколько. В сессии есть TERM, когда
он стоит в одной из строк, которые экспорт пишет для неё: в её теле и в
завершающей строке, со смещением в силе; строка начальной метки следующей
сессии никогда ей не принадлежит. Код возврата как у grep: 0, когда сессия
найдена, 1, когда нет, 2 при ошибке вызова или сбое файла.
</translation>
    </message>
    <message>
        <source>only the sessions that hold TERM (repeat: all of them)</source>
        <translation>только сессии, где есть TERM (повтор: все они)</translation>
    </message>
    <message>
        <source>only the sessions that do not hold TERM (repeat: none)</source>
        <translation>только сессии, где нет TERM (повтор: ни одного)</translation>
    </message>
    <message>
        <source>the TERMs are regular expressions (PCRE2)</source>
        <translation>TERM — регулярные выражения (PCRE2)</translation>
    </message>
    <message>
        <source>print the number of sessions that match only</source>
        <translation>вывести только число найденных сессий</translation>
    </message>
    <message>
        <source>QUERY is any of --not-containing TERM, --ignore-case, --regex, --count; export
takes --containing, --not-containing, -i and --regex to write only those
sessions. find&apos;s exit status follows grep&apos;s: 0 a session matched, 1 none did,
2 a usage error or a failure.
</source>
        <translation>QUERY — любые из --not-containing TERM, --ignore-case, --regex, --count; export
принимает --containing, --not-containing, -i и --regex, чтобы записать только
эти сессии. Код возврата find как у grep: 0 — сессия найдена, 1 — нет,
2 — ошибка вызова или сбой.
</translation>
    </message>
    <message>
        <source>a TERM to find is empty</source>
        <translation>искомый TERM пуст</translation>
    </message>
    <message>
        <source>find needs at least one --containing TERM</source>
        <translation>для find нужен хотя бы один --containing TERM</translation>
    </message>
    <message>
        <source>-i and --regex need a --containing or --not-containing TERM</source>
        <translation>для -i и --regex нужен --containing или --not-containing TERM</translation>
    </message>
    <message>
        <source>Latin and Cyrillic letters in either case, YO as YE</source>
        <translation>латиница и кириллица в любом регистре, Ё как Е</translation>
    </message>
    <message>
        <source>the marks are regular expressions (PCRE2), matched within a line</source>
        <translation>метки — регулярные выражения (PCRE2) в пределах строки</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; was successfully filtered and written to standard output !!!</source>
        <translation>Файл «%1» отфильтрован и выведен на стандартный вывод !!!</translation>
    </message>
    <message>
        <source>File &quot;%1&quot;: %2 of %3 sessions were written to standard output !!!</source>
        <translation>Файл «%1»: %2 из %3 сессий выведены на стандартный вывод !!!</translation>
    </message>
    <message>
        <source>Left out of the copy of &quot;%1&quot; on standard output: %2.</source>
        <translation>Исключены из копии «%1» на стандартном выводе: %2.</translation>
    </message>
    <message>
        <source>Standard output is closed.</source>
        <translation>Стандартный вывод закрыт.</translation>
    </message>
    <message>
        <source>export only these sessions: numbers and ranges from 1,
                      such as 5-100,200 or 300- (to the last), each once
                      in table order</source>
        <translation>экспортировать только эти сессии: номера и диапазоны
                      с 1, например 5-100,200 или 300- (до последней),
                      каждую один раз по порядку таблицы</translation>
    </message>
    <message>
        <source>--presets needs a file</source>
        <translation>для --presets нужен файл</translation>
    </message>
    <message>
        <source>(%1 has %2 sessions)</source>
        <translation>(в %1 сессий: %2)</translation>
    </message>
    <message>
        <source>Each FILE is handled as if it had been named alone: it gets its own preset,
encoding and outputs, all in the one DIR; the options override its preset
for every FILE. A FILE that fails is reported and the others go on. With
more than one FILE, scan prints &quot;==&gt; FILE &lt;==&quot; before each file&apos;s table.
Two FILEs whose outputs would have the same name are refused before
anything is written.

Presets fill in the marks, the offset and the encoding by the name of
FILE. They are read from $XDG_CONFIG_HOME/sieveline/presets.toml (by
default ~/.config/sieveline/presets.toml), then from sieveline/presets.toml
under each folder of $XDG_CONFIG_DIRS (by default /etc/xdg); the built-in
presets of CCat_DayStory.txt, CCat_Anek.txt and mega1Uni.txt come last.
The first preset whose file matches applies: the user&apos;s before the
system&apos;s, both before the built-in ones, and the options over all. A file
of two presets, the second for a pattern as the shell reads it:
  [[preset]]
  file = &quot;CCat_Digest.txt&quot;
  start = &quot;Told by&quot;
  end = &quot;&quot;              # clears the end mark
  offset = 1

  [[preset]]
  file = &quot;digest-20??-*.txt&quot;
  start = &quot;--- Issue&quot;
  end = &quot;Unsubscribe&quot;
  encoding = &quot;KOI8-R&quot;     # instead of detection, unless --encoding says
A key left out leaves its setting as it is. A problem in a presets file is
reported on standard error with its file and line, and that preset is left
out; so is a preset whose mark has no form in the file&apos;s encoding.

On a terminal, scan, export and clean that take longer than about a second
draw a progress line on standard error, erased at the end:
  [2/12] digest.txt: 412.0 MiB of 2.0 GiB, 20%, 610.2 MiB/s, 2 s left
that is the file&apos;s number of all, the bytes read of the bytes to read, the
rate and the time left. Export of every session, or of a query&apos;s, into one
file reads each file once: its total is the file&apos;s size. With --sessions or
--each it reads it twice (the scan then the sessions), and so does clean
(the count then the copy): their total is twice its size. It is never
drawn when standard error is no terminal.

The source&apos;s encoding is detected from its first 64 KiB unless --encoding
names it; scan prints the one in effect. Texts are taken in UTF-8 and must
have a form in that encoding.

The outputs hold the source&apos;s bytes, each line ended with CR LF, unless
--line-ends or --output-encoding (or the preset keys line_ends and
output_encoding) say otherwise. With --line-ends source, each line copied
keeps its own ending; the lines export adds, and a last line without one,
get the ending of the source&apos;s first line that has one (CR LF if none).
A character with no form in the output encoding, or invalid UTF-8 in a
UTF-8 source, fails the command and names the output&apos;s line; nothing is
replaced. A UTF-8 byte order mark starting a line is not carried into a
single-byte output, and none is added to a UTF-8 one.

Exit status:
  0        done
  1        a file could not be read or written, or no such session; with
           several FILEs, any of them failed
  2        a usage error; nothing was read or written
</source>
        <translation>Каждый FILE обрабатывается так, будто он назван один: у него свой пресет,
своя кодировка и свои результаты, все в одной папке DIR; параметры заменяют
пресет для каждого FILE. О файле, который не удалось обработать, выводится
сообщение, а остальные обрабатываются дальше. Если FILE несколько, scan
выводит &quot;==&gt; FILE &lt;==&quot; перед таблицей каждого файла. Два FILE, результаты
которых получили бы одно имя, отклоняются до того, как что-либо записано.

Пресеты задают метки, сдвиг и кодировку по имени FILE. Они читаются из
$XDG_CONFIG_HOME/sieveline/presets.toml (по умолчанию
~/.config/sieveline/presets.toml), затем из sieveline/presets.toml в каждой
папке $XDG_CONFIG_DIRS (по умолчанию /etc/xdg); встроенные пресеты
CCat_DayStory.txt, CCat_Anek.txt и mega1Uni.txt проверяются последними.
Действует первый пресет, к которому подходит имя файла: пресеты пользователя
раньше системных, те и другие раньше встроенных, а параметры важнее всех.
Файл с двумя пресетами, второй — для шаблона, как его понимает оболочка:
  [[preset]]
  file = &quot;CCat_Digest.txt&quot;
  start = &quot;Told by&quot;
  end = &quot;&quot;              # clears the end mark
  offset = 1

  [[preset]]
  file = &quot;digest-20??-*.txt&quot;
  start = &quot;--- Issue&quot;
  end = &quot;Unsubscribe&quot;
  encoding = &quot;KOI8-R&quot;     # instead of detection, unless --encoding says
Пропущенный ключ оставляет свою настройку как есть. Ошибка в файле пресетов
выводится в стандартный поток ошибок с именем файла и номером строки, и этот
пресет не применяется; как и пресет, метку которого нельзя записать
в кодировке файла.

В терминале scan, export и clean, если работают дольше секунды, рисуют
строку хода работы в стандартном потоке ошибок и стирают её в конце:
  [2/12] digest.txt: 412.0 MiB of 2.0 GiB, 20%, 610.2 MiB/s, 2 s left
то есть номер файла из общего числа, прочитанные байты из всех, скорость
и оставшееся время. Export всех сессий или найденных запросом в один файл
читает каждый файл один раз: итог равен размеру файла. С --sessions или
--each он читает его дважды (поиск сессий, затем сами сессии), как и clean
(подсчёт строк, затем копия): их итог вдвое больше размера файла. Если
стандартный поток ошибок не терминал, строка не рисуется.

Кодировка исходного файла определяется по первым 64 КиБ, если её
не задаёт --encoding; scan выводит действующую. Тексты принимаются
в UTF-8 и должны быть представимы в этой кодировке.

Результаты содержат байты исходного файла, каждая строка завершается CR LF,
если --line-ends или --output-encoding (или ключи пресета line_ends и
output_encoding) не задают иного. С --line-ends source каждая скопированная
строка сохраняет своё окончание; строки, которые добавляет export, и
последняя строка без окончания получают окончание первой строки исходного
файла, у которой оно есть (CR LF, если ни у одной). Символ, которого нет
в выходной кодировке, или неверный UTF-8 в исходном файле UTF-8 прерывает
команду с номером строки результата; ничего не заменяется. Метка порядка
байтов UTF-8 в начале строки не переносится в однобайтовую кодировку,
а в UTF-8 не добавляется.

Коды выхода:
  0        готово
  1        файл не удалось прочитать или записать, или такой сессии нет;
           если FILE несколько — не удалось хотя бы с одним
  2        ошибка в командной строке; ничего не прочитано и не записано
</translation>
    </message>
    <message>
        <source>write the rows as text (the default), or for programs as
                      tsv, csv or jsonl (UTF-8, a header row or a
                      begin and an end object)</source>
        <translation>строки текстом (по умолчанию) или для программ:
                      tsv, csv или jsonl (UTF-8, со строкой заголовка
                      или объектами begin и end)</translation>
    </message>
    <message>
        <source>--format: &apos;%1&apos; is none of text, tsv, csv, jsonl</source>
        <translation>--format: «%1» — не text, tsv, csv и не jsonl</translation>
    </message>
    <message>
        <source>--count and --format: give one of them</source>
        <translation>--count и --format: укажите что-то одно</translation>
    </message>
    <message>
        <source>only the sessions whose start-mark line begins in bytes
                      START to END - 1 of FILE (END empty: to its end),
                      numbered from the range&apos;s first</source>
        <translation>только сеансы, чья строка метки начала начинается в байтах
                      от START до END - 1 файла FILE (END пусто: до конца),
                      с номерами от первого в диапазоне</translation>
    </message>
    <message>
        <source>--range: &apos;%1&apos; is no range of bytes such as 0:1048576</source>
        <translation>--range: «%1» — не диапазон байтов вида 0:1048576</translation>
    </message>
    <message>
        <source>--range and --sessions: give one of them</source>
        <translation>--range и --sessions: укажите что-то одно</translation>
    </message>
    <message>
        <source>--range and --each: give one of them</source>
        <translation>--range и --each: укажите что-то одно</translation>
    </message>
    <message>
        <source>--range: &apos;%1&apos; is compressed, and a range counts the bytes of a file as it stands</source>
        <translation>--range: «%1» сжат, а диапазон считает байты файла как они есть</translation>
    </message>
    <message>
        <source>only the first of the sessions whose text is the same in
                      any case, with yo as ye and runs of spaces as one</source>
        <translation>только первый из сеансов с одинаковым текстом в любом
                      регистре, с ё как е и пробелами подряд как одним</translation>
    </message>
    <message>
        <source>list the repeated sessions instead: each first session
                      and the numbers of the ones that repeat it</source>
        <translation>вместо строк — повторы сеансов: каждый первый сеанс
                      и номера сеансов, что его повторяют</translation>
    </message>
    <message>
        <source>--repeats and --unique: give one of them</source>
        <translation>--repeats и --unique: укажите что-то одно</translation>
    </message>
    <message>
        <source>--repeats and --format: give one of them</source>
        <translation>--repeats и --format: укажите что-то одно</translation>
    </message>
    <message>
        <source>--unique goes with neither --sessions nor --each</source>
        <translation>--unique не сочетается ни с --sessions, ни с --each</translation>
    </message>
    <message>
        <source>%1 repeated sessions left out</source>
        <translation>пропущено повторов сеансов: %1</translation>
    </message>
    <message>
        <source>each bookmarked session, found again by its text: its number,
           first line&apos;s number and text, separated by tabs</source>
        <translation>каждая сессия с закладкой, найденная снова по её тексту: номер,
           номер и текст первой строки, через табуляцию</translation>
    </message>
    <message>
        <source>Prints a line for each session of FILE bookmarked in the window, found again
by its text where the file changed: its number, the line number of its first
shown line and that line&apos;s text, separated by tabs, as list prints them. A
bookmark whose text is no longer in the file is printed as &quot;gone&quot;, a tab, the
number its session had, and a tab. With more than one FILE, &quot;==&gt; FILE &lt;==&quot;
comes before each file&apos;s lines.
</source>
        <translation>Выводит строку для каждой сессии FILE, отмеченной закладкой в окне и найденной
снова по её тексту, если файл изменился: номер сессии, номер первой показанной
строки и её текст, через табуляцию, как их выводит list. Закладка, текста
которой в файле больше нет, выводится как «gone», табуляция, номер, который
был у её сессии, и табуляция. Если FILE несколько, строки каждого идут после
«==&gt; FILE &lt;==».
</translation>
    </message>
    <message>
        <source>export only the sessions bookmarked in the window</source>
        <translation>экспортировать только сессии с закладками из окна</translation>
    </message>
    <message>
        <source>--bookmarked and --sessions: give one of them</source>
        <translation>--bookmarked и --sessions: укажите что-то одно</translation>
    </message>
    <message>
        <source>each word of a TERM matches its every form as a whole
                      word, in any case (Russian; see below)</source>
        <translation>каждое слово TERM совпадает с любой своей формой как
                      целое слово, в любом регистре (русский; см. ниже)</translation>
    </message>
    <message>
        <source>a TERM also matches its twin typed in the other keyboard
                      layout, Russian or English, key for key</source>
        <translation>TERM совпадает и со своим двойником, набранным в другой
                      раскладке, русской или английской, клавиша в клавишу</translation>
    </message>
    <message>
        <source>With --forms each word of a TERM matches every form of that word in the
text, as a whole word, in any case, YO as YE: the Russian for &quot;wife&quot; finds
all its cases, singular and plural, but not &quot;married&quot; or &quot;groom&quot;, which
begin alike; &quot;child&quot; finds &quot;children&quot; and &quot;man&quot; finds &quot;people&quot;, as
Russian has them. A word is a run of letters, a hyphen between letters
joining it; the words of a TERM of several follow in its order within a
line, apart by one or more characters that are neither letters nor digits.
The forms come from the Russian spelling dictionary (ru_RU.dic and .aff in
$DICPATH, else in /usr/share/hunspell: Debian&apos;s hunspell-ru), a word it
lacks from Snowball&apos;s stemmer; sieveline-cli(1) lists the rules. --forms
does not go with --regex. A find that finds no session but would with each
TERM typed in the other keyboard layout says so on standard error.
</source>
        <translation>С --forms каждое слово TERM совпадает с любой формой этого слова в тексте
как целое слово, в любом регистре, Ё как Е: жена находит жены, жене, женой,
жён, но не женатый и не жених; ребёнок находит детьми, человек — людей.
Слово — это ряд букв, дефис между буквами его не прерывает; слова TERM из
нескольких слов идут в его порядке в пределах строки, разделённые одним или
несколькими знаками, которые не буквы и не цифры. Формы берутся из русского
орфографического словаря (ru_RU.dic и .aff в $DICPATH, иначе в
/usr/share/hunspell: пакет Debian hunspell-ru), слово, которого в нём нет, —
от стеммера Snowball; правила перечислены в sieveline-cli(1). --forms не
сочетается с --regex. Если find не нашёл ни одной сессии, а с каждым TERM,
набранным в другой раскладке, нашёл бы, он сообщает об этом в стандартный
поток ошибок.
</translation>
    </message>
    <message>
        <source>--forms and --any-layout need a --containing or --not-containing TERM</source>
        <translation>--forms и --any-layout требуют --containing или --not-containing TERM</translation>
    </message>
    <message>
        <source>--forms and --any-layout take words, not --regex patterns</source>
        <translation>--forms и --any-layout принимают слова, а не шаблоны --regex</translation>
    </message>
    <message>
        <source>no session holds &quot;%1&quot;; «%2» is in %3 sessions (--any-layout)</source>
        <translation>ни одна сессия не содержит &quot;%1&quot;; «%2» есть в %3 сессиях (--any-layout)</translation>
    </message>
    <message>
        <source>no change notices from the system (%1): the file is looked at every %2 ms</source>
        <translation>система не сообщает об изменениях (%1): файл проверяется каждые %2 мс</translation>
    </message>
    <message>
        <source>then each new session once it is whole, until interrupted
                      (SIGINT, SIGTERM: the last one as it stands)</source>
        <translation>затем каждую новую сессию, как только она завершена, до
                      прерывания (SIGINT, SIGTERM: последнюю — какая есть)</translation>
    </message>
    <message>
        <source>--follow follows one plain FILE: not standard input, not a compressed file</source>
        <translation>--follow следит за одним обычным FILE: не за стандартным вводом и не за сжатым файлом</translation>
    </message>
    <message>
        <source>--follow and --count: give one of them</source>
        <translation>--follow и --count: укажите что-то одно</translation>
    </message>
    <message>
        <source>--follow goes with neither --format, --range, --unique nor --repeats</source>
        <translation>--follow не сочетается ни с --format, ни с --range, ни с --unique, ни с --repeats</translation>
    </message>
    <message>
        <source>%1 shrank: read again from its start</source>
        <translation>%1 стал короче: читается заново с начала</translation>
    </message>
    <message>
        <source>%1 was replaced: read again from its start</source>
        <translation>%1 заменён: читается заново с начала</translation>
    </message>
    <message>
        <source>%1 was written over: read again from its start</source>
        <translation>%1 перезаписан: читается заново с начала</translation>
    </message>
    <message>
        <source>%1 was read again from its start</source>
        <translation>%1 читается заново с начала</translation>
    </message>
</context>
<context>
    <name>Engine</name>
    <message>
        <source>Please input START MARK first !!!</source>
        <translation>Сначала задайте метку начала !!!</translation>
    </message>
    <message>
        <source>There was the first session !!!</source>
        <translation>Это первая сессия !!!</translation>
    </message>
    <message>
        <source>There was the last session !!!</source>
        <translation>Это последняя сессия !!!</translation>
    </message>
    <message>
        <source>This session not exist !!!</source>
        <translation>Такой сессии нет !!!</translation>
    </message>
    <message>
        <source>What the hell shall I do with the file ?!!!</source>
        <translation>Что делать с файлом, если не задано, какие строки удалять ?!!!</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; was successfully filtered and saved as &quot;%2&quot; !!!</source>
        <translation>Файл «%1» отфильтрован и сохранён как «%2» !!!</translation>
    </message>
    <message>
        <source>All lines from File &quot;%1&quot; containing &quot;%2&quot; were successfully deleted, new file was created and saved as &quot;%3&quot; !!!</source>
        <translation>Из файла «%1» удалены все строки, содержащие «%2»; новый файл сохранён как «%3» !!!</translation>
    </message>
    <message>
        <source>Proceeding file %1 : %2%</source>
        <translation>Обработка файла %1: %2%</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Файл не найден</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Недопустимое имя файла</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Слишком много открытых файлов</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>Нет доступа к файлу</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Чтение за концом файла</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Диск переполнен</translation>
    </message>
    <message>
        <source>Invalid numeric input</source>
        <translation>Неверное число</translation>
    </message>
    <message>
        <source>The new file would overwrite the source file</source>
        <translation>Новый файл заменил бы исходный</translation>
    </message>
    <message>
        <source>The source file changed while it was read</source>
        <translation>Исходный файл изменился во время чтения</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Это не обычный файл</translation>
    </message>
    <message>
        <source>The folder for temporary files (TMPDIR) is not a folder</source>
        <translation>Папка для временных файлов (TMPDIR) — не папка</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Недостаточно памяти</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>Файл слишком велик</translation>
    </message>
    <message>
        <source>Broken pipe</source>
        <translation>Обрыв канала</translation>
    </message>
    <message>
        <source>The current folder cannot be found</source>
        <translation>Не удаётся найти текущую папку</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>Ошибка ввода-вывода %1</translation>
    </message>
    <message>
        <source>The text &quot;%1&quot; has no form in %2</source>
        <translation>Текст «%1» нельзя записать в кодировке %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>«%1» — не целое число</translation>
    </message>
    <message>
        <source>The file is in %1, which is not supported; convert it to UTF-8 first</source>
        <translation>Файл в кодировке %1, она не поддерживается; сначала преобразуйте его в UTF-8</translation>
    </message>
    <message>
        <source>Some presets were left out:%1</source>
        <translation>Некоторые пресеты не применены:%1</translation>
    </message>
    <message>
        <source>%1: the start mark &quot;%2&quot; has no form in %3; the preset is skipped for %4</source>
        <translation>%1: метку начала «%2» нельзя записать в кодировке %3; пресет не применён к %4</translation>
    </message>
    <message>
        <source>%1: the end mark &quot;%2&quot; has no form in %3; the preset is skipped for %4</source>
        <translation>%1: метку конца «%2» нельзя записать в кодировке %3; пресет не применён к %4</translation>
    </message>
    <message>
        <source>Line %1: the character &quot;%2&quot; (U+%3) has no form in %4</source>
        <translation>Строка %1: символ «%2» (U+%3) нельзя записать в кодировке %4</translation>
    </message>
    <message>
        <source>Line %1: invalid UTF-8 (bytes %2)</source>
        <translation>Строка %1: неверный UTF-8 (байты %2)</translation>
    </message>
    <message>
        <source>Line %1: the byte %2 stands for no character in %3</source>
        <translation>Строка %1: байт %2 не обозначает символа в кодировке %3</translation>
    </message>
    <message>
        <source>There is no session %1 to export: the file has %2 sessions</source>
        <translation>Сессии %1 для экспорта нет: в файле сессий %2</translation>
    </message>
    <message>
        <source>The compressed data is damaged</source>
        <translation>Сжатые данные повреждены</translation>
    </message>
    <message>
        <source>This kind of compressed data is not supported</source>
        <translation>Такой вид сжатых данных не поддерживается</translation>
    </message>
    <message>
        <source>The archive holds more than one file; give one of them: %1</source>
        <translation>В архиве больше одного файла; укажите один из них: %1</translation>
    </message>
    <message>
        <source>The archive holds no file</source>
        <translation>В архиве нет файла</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; was split into %2 files, one a session: &quot;%3&quot; to &quot;%4&quot; !!!</source>
        <translation>Файл «%1» разбит на файлы по сессиям (%2): от «%3» до «%4» !!!</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; holds no session: no file was written !!!</source>
        <translation>В файле «%1» нет сессий: ни один файл не записан !!!</translation>
    </message>
    <message>
        <source>%1 of the files were written before the failure</source>
        <translation>До сбоя записано файлов: %1</translation>
    </message>
    <message>
        <source>The regular expression &quot;%1&quot; is wrong at offset %2: %3</source>
        <translation>Регулярное выражение «%1» ошибочно в позиции %2: %3</translation>
    </message>
    <message>
        <source>The regular expression &quot;%1&quot; could not be matched: %2</source>
        <translation>Регулярное выражение «%1» не удалось сопоставить: %2</translation>
    </message>
    <message>
        <source>File &quot;%1&quot;: %2 of %3 sessions were saved as &quot;%4&quot; !!!</source>
        <translation>Файл «%1»: %2 из %3 сессий сохранены как «%4» !!!</translation>
    </message>
    <message>
        <source>The bookmarks file was damaged (%1); it was kept aside as %2, and the bookmarks start anew</source>
        <translation>Файл закладок был повреждён (%1); он отложен как %2, закладки начинаются заново</translation>
    </message>
    <message>
        <source>The bookmarks&apos; log of changes was damaged (%1); it was kept aside as %2, and the bookmarks are as they were last saved whole</source>
        <translation>Журнал изменений закладок был повреждён (%1); он отложен как %2, закладки такие, какими были сохранены целиком в последний раз</translation>
    </message>
    <message>
        <source>%1 bookmarks moved with their sessions&apos; texts</source>
        <translation>Закладок, переместившихся вместе с текстом своих сессий: %1</translation>
    </message>
    <message>
        <source>%1 bookmarks are gone: their sessions&apos; texts are no longer in the file</source>
        <translation>Закладок потеряно: %1 — текстов их сессий больше нет в файле</translation>
    </message>
    <message>
        <source>The bookmarks could not be saved: %1</source>
        <translation>Не удалось сохранить закладки: %1</translation>
    </message>
    <message>
        <source>no line holds the start mark</source>
        <translation>ни одна строка не содержит метку начала</translation>
    </message>
    <message>
        <source>%1: no line holds the start mark; the export holds no session</source>
        <translation>%1: ни одна строка не содержит метку начала; в выгрузке нет ни одной сессии</translation>
    </message>
    <message>
        <source>The word forms need the dictionary &quot;%1&quot;, which cannot be read (Debian&apos;s package hunspell-ru)</source>
        <translation>Для форм слов нужен словарь &quot;%1&quot;, который не удаётся прочитать (пакет Debian hunspell-ru)</translation>
    </message>
</context>
<context>
    <name>sieve::ui::CommandLine</name>
    <message>
        <source>Cuts text files into sessions and writes cleaned copies.</source>
        <translation>Делит текстовые файлы на сессии и записывает очищенные копии.</translation>
    </message>
    <message>
        <source>The text file to open, as if chosen with &quot;Choose file&quot;; its new files go into its own folder.</source>
        <translation>Текстовый файл, который нужно открыть, как через «Открыть…»; новые файлы записываются в его папку.</translation>
    </message>
    <message>
        <source>Display this help and exit.</source>
        <translation>Показать эту справку и выйти.</translation>
    </message>
    <message>
        <source>Output version information and exit.</source>
        <translation>Показать сведения о версии и выйти.</translation>
    </message>
    <message>
        <source>Usage: sieveline [options] [FILE]</source>
        <translation>Использование: sieveline [параметры] [FILE]</translation>
    </message>
    <message>
        <source>Only one file can be opened.</source>
        <translation>Открыть можно только один файл.</translation>
    </message>
    <message>
        <source>Try &apos;sieveline --help&apos; for more information.</source>
        <translation>По команде «sieveline --help» можно получить дополнительную информацию.</translation>
    </message>
</context>
<context>
    <name>sieve::ui::FindBar</name>
    <message>
        <source>Match case</source>
        <translation>Учёт регистра</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>Рег. выражение</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Найти далее</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Найти ранее</translation>
    </message>
    <message>
        <source>Text to find</source>
        <translation>Искомый текст</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Не найдено</translation>
    </message>
    <message>
        <source>Found in %1 of %2 sessions; shown: %3 of %1</source>
        <translation>Найдено в %1 из %2 сессий; показана %3 из %1</translation>
    </message>
    <message>
        <source>On from the start.</source>
        <translation>Снова с начала.</translation>
    </message>
    <message>
        <source>On from the end.</source>
        <translation>Снова с конца.</translation>
    </message>
    <message>
        <source>Word forms</source>
        <translation>Формы слова</translation>
    </message>
    <message>
        <source>Search «%1»?</source>
        <translation>Искать „%1“?</translation>
    </message>
    <message>
        <source>Found in %1 of %2 sessions</source>
        <translation>Найдено в %1 из %2 сессий</translation>
    </message>
</context>
<context>
    <name>sieve::ui::MainWindow</name>
    <message>
        <source>Choose file</source>
        <translation>Открыть…</translation>
    </message>
    <message>
        <source>Save to file *_fil.txt</source>
        <translation>Сохранить в *_fil.txt</translation>
    </message>
    <message>
        <source>Start mark</source>
        <translation>Метка начала</translation>
    </message>
    <message>
        <source>End mark</source>
        <translation>Метка конца</translation>
    </message>
    <message>
        <source>First line offset</source>
        <translation>Сдвиг начала</translation>
    </message>
    <message>
        <source>First Session</source>
        <translation>Первая сессия</translation>
    </message>
    <message>
        <source>Session number:</source>
        <translation>Номер сессии:</translation>
    </message>
    <message>
        <source>Last Session</source>
        <translation>Последняя</translation>
    </message>
    <message>
        <source>of</source>
        <translation>/</translation>
    </message>
    <message>
        <source>Go to session No. :</source>
        <translation>К сессии №:</translation>
    </message>
    <message>
        <source>Let&apos;s go !</source>
        <translation>Перейти</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Proceed filtering !!!</source>
        <translation>Разбить на сессии !!!</translation>
    </message>
    <message>
        <source>Delete lines, containing text...</source>
        <translation>Удалить строки, содержащие текст…</translation>
    </message>
    <message>
        <source>Save to file *_bak.txt</source>
        <translation>Сохранить в *_bak.txt</translation>
    </message>
    <message>
        <source>Delete empty lines</source>
        <translation>Без пустых строк</translation>
    </message>
    <message>
        <source>Delete lines with spaces only</source>
        <translation>Без строк из одних пробелов</translation>
    </message>
    <message>
        <source>Choose file to work with...</source>
        <translation>Выбрать файл для работы…</translation>
    </message>
    <message>
        <source>Choose the beginning markring to search and press button START MARK</source>
        <translation>Введите метку начала сессии и нажмите кнопку «Метка начала»</translation>
    </message>
    <message>
        <source>Looks for a LAST session with choosed string</source>
        <translation>Ищет ПОСЛЕДНЮЮ сессию с заданной строкой</translation>
    </message>
    <message>
        <source>Choose the end mark and press button END MARK</source>
        <translation>Введите метку конца сессии и нажмите кнопку «Метка конца»</translation>
    </message>
    <message>
        <source>Input offset value for strings to be filtered (to keep first line intact input 0, to delete first line input 1 etc...)</source>
        <translation>Сдвиг начала для отбираемых строк (0 — первая строка остаётся, 1 — первая строка удаляется и т. д.)</translation>
    </message>
    <message>
        <source>Press to scroll down</source>
        <translation>Нажмите, чтобы прокрутить вниз</translation>
    </message>
    <message>
        <source>Press to scroll up</source>
        <translation>Нажмите, чтобы прокрутить вверх</translation>
    </message>
    <message>
        <source>Shows last session</source>
        <translation>Показывает последнюю сессию</translation>
    </message>
    <message>
        <source>Put text here. Program will delete lines containing this text.</source>
        <translation>Введите текст: программа удалит строки, в которых он есть.</translation>
    </message>
    <message>
        <source>Press to start delete lines !</source>
        <translation>Нажмите, чтобы удалить строки</translation>
    </message>
    <message>
        <source>the previous session (-)</source>
        <translation>предыдущая сессия (-)</translation>
    </message>
    <message>
        <source>the next session (+)</source>
        <translation>следующая сессия (+)</translation>
    </message>
    <message>
        <source>Enter in the start mark field: Start mark</source>
        <translation>Enter в поле метки начала: Метка начала</translation>
    </message>
    <message>
        <source>Enter in the end mark field: End mark</source>
        <translation>Enter в поле метки конца: Метка конца</translation>
    </message>
    <message>
        <source>Enter in &quot;Go to session No. :&quot;: Let&apos;s go !</source>
        <translation>Enter в поле «К сессии №:»: Перейти</translation>
    </message>
    <message>
        <source>Enter in the field of the text to delete: Save to file *_bak.txt</source>
        <translation>Enter в поле удаляемого текста: Сохранить в *_bak.txt</translation>
    </message>
    <message>
        <source>Please drop one file only !!!</source>
        <translation>Перетащите только один файл !!!</translation>
    </message>
    <message>
        <source>Please drop a file, not a folder !!!</source>
        <translation>Перетащите файл, а не папку !!!</translation>
    </message>
    <message>
        <source>: these keys</source>
        <translation>: этот список клавиш</translation>
    </message>
    <message>
        <source>[%1 more bytes of this session not shown]</source>
        <translation>[не показано ещё %1 байт этой сессии]</translation>
    </message>
    <message>
        <source>Remember marks</source>
        <translation>Запомнить метки</translation>
    </message>
    <message>
        <source>Remember the marks for %1?

They are saved in %2 as:

%3</source>
        <translation>Запомнить метки для %1?

Они будут сохранены в %2 так:

%3</translation>
    </message>
    <message>
        <source>Choose encoding of the file (Auto finds it out)...</source>
        <translation>Выберите кодировку файла («Авто» определяет её сама)…</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Кодировка</translation>
    </message>
    <message>
        <source>Auto (%1)</source>
        <translation>Авто (%1)</translation>
    </message>
    <message>
        <source>It replaces the entry at line %1.</source>
        <translation>Она заменит запись в строке %1.</translation>
    </message>
    <message>
        <source>It goes before the entry for &quot;%1&quot; at line %2, which would apply first otherwise.</source>
        <translation>Она встанет перед записью для «%1» в строке %2, которая иначе применилась бы первой.</translation>
    </message>
    <message>
        <source>It is added at the end of the file.</source>
        <translation>Она будет добавлена в конец файла.</translation>
    </message>
    <message>
        <source>a larger font in the session view</source>
        <translation>крупнее шрифт текста сессии</translation>
    </message>
    <message>
        <source>a smaller font in the session view</source>
        <translation>мельче шрифт текста сессии</translation>
    </message>
    <message>
        <source>the session view&apos;s font as at first</source>
        <translation>исходный шрифт текста сессии</translation>
    </message>
    <message>
        <source>Session list (F9)</source>
        <translation>Список сессий (F9)</translation>
    </message>
    <message>
        <source>the session list, shown or hidden</source>
        <translation>список сессий: показать или спрятать</translation>
    </message>
    <message>
        <source>The places of earlier runs in %1 were not read (%2); the file is replaced at the next save.</source>
        <translation>Места прошлых запусков в %1 не прочитаны (%2); файл будет заменён при следующем сохранении.</translation>
    </message>
    <message>
        <source>Last time you read session %1 of this file.</source>
        <translation>В прошлый раз вы читали сессию %1 этого файла.</translation>
    </message>
    <message>
        <source>Go back (F8)</source>
        <translation>Вернуться (F8)</translation>
    </message>
    <message>
        <source>: back to the session offered after a scan</source>
        <translation>: назад к сессии, предложенной после разбиения</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Отменено.</translation>
    </message>
    <message>
        <source>Cancel (Esc)</source>
        <translation>Отмена (Esc)</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Отмена...</translation>
    </message>
    <message>
        <source>Working... %1 read</source>
        <translation>Работа... прочитано %1</translation>
    </message>
    <message>
        <source>Working... %1 of %2 (%3%)</source>
        <translation>Работа... %1 из %2 (%3%)</translation>
    </message>
    <message>
        <source>Output…</source>
        <translation>Вывод…</translation>
    </message>
    <message>
        <source>For this file its preset (%1) sets the line ends to %2 and the encoding to %3.</source>
        <translation>Для этого файла его пресет (%1) задаёт окончания строк %2 и кодировку %3.</translation>
    </message>
    <message>
        <source>The output choices in %1 were not read (%2); they are not saved there.</source>
        <translation>Настройки вывода в %1 не прочитаны (%2); туда они не сохраняются.</translation>
    </message>
    <message>
        <source>The file dialog&apos;s settings in %1 were not read (not a regular file); it keeps none.</source>
        <translation>Настройки окна выбора файла в %1 не прочитаны (это не обычный файл); оно их не хранит.</translation>
    </message>
    <message>
        <source>The output choices could not be saved in %1; they hold until the window closes.</source>
        <translation>Настройки вывода не удалось сохранить в %1; они действуют до закрытия окна.</translation>
    </message>
    <message>
        <source>Find sessions holding a text</source>
        <translation>Найти сессии с текстом</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Найти далее</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Найти ранее</translation>
    </message>
    <message>
        <source>Close the find bar</source>
        <translation>Закрыть строку поиска</translation>
    </message>
    <message>
        <source>Enter in the find field: Find next</source>
        <translation>Enter в поле поиска: Найти далее</translation>
    </message>
    <message>
        <source>the session list: only the sessions found, or all</source>
        <translation>список сессий: только найденные или все</translation>
    </message>
    <message>
        <source>bookmark the session shown, or take its bookmark off</source>
        <translation>поставить закладку на показанную сессию или снять её</translation>
    </message>
    <message>
        <source>the next bookmark</source>
        <translation>следующая закладка</translation>
    </message>
    <message>
        <source>the previous bookmark</source>
        <translation>предыдущая закладка</translation>
    </message>
    <message>
        <source>the session list: only the bookmarked sessions, or all</source>
        <translation>список сессий: только сессии с закладками или все</translation>
    </message>
    <message>
        <source>Scan the file and show a session to bookmark it.</source>
        <translation>Чтобы поставить закладку, обработайте файл и покажите сессию.</translation>
    </message>
    <message>
        <source>Session %1 bookmarked.</source>
        <translation>На сессию %1 поставлена закладка.</translation>
    </message>
    <message>
        <source>The bookmark of session %1 was taken off.</source>
        <translation>Закладка с сессии %1 снята.</translation>
    </message>
    <message>
        <source>No bookmark after this session.</source>
        <translation>После этой сессии закладок нет.</translation>
    </message>
    <message>
        <source>No bookmark before this session.</source>
        <translation>До этой сессии закладок нет.</translation>
    </message>
    <message>
        <source>Take the bookmark off (Ctrl+D)</source>
        <translation>Снять закладку (Ctrl+D)</translation>
    </message>
    <message>
        <source>Bookmark this session (Ctrl+D)</source>
        <translation>Поставить закладку (Ctrl+D)</translation>
    </message>
    <message>
        <source>Next bookmark (F2)</source>
        <translation>Следующая закладка (F2)</translation>
    </message>
    <message>
        <source>Previous bookmark (Shift+F2)</source>
        <translation>Предыдущая закладка (Shift+F2)</translation>
    </message>
    <message>
        <source>Only the bookmarked sessions in the list (Ctrl+Shift+F9)</source>
        <translation>Только сессии с закладками в списке (Ctrl+Shift+F9)</translation>
    </message>
    <message>
        <source>Cancelled. Files written before, which stay: %1.</source>
        <translation>Отменено. Файлы, записанные до отмены, остаются: %1.</translation>
    </message>
    <message numerus="yes">
        <source>%n new session(s) came.</source>
        <translation>
            <numerusform>Пришла %n новая сессия.</numerusform>
            <numerusform>Пришли %n новые сессии.</numerusform>
            <numerusform>Пришло %n новых сессий.</numerusform>
        </translation>
    </message>
    <message>
        <source>Show (Alt+End)</source>
        <translation>Показать (Alt+End)</translation>
    </message>
    <message>
        <source>Follow (F12)</source>
        <translation>Следить (F12)</translation>
    </message>
    <message>
        <source>follow the file as it grows, or not</source>
        <translation>следить за растущим файлом или нет</translation>
    </message>
    <message>
        <source>The file shrank: it was read again from its start.</source>
        <translation>Файл стал короче: он прочитан заново с начала.</translation>
    </message>
    <message>
        <source>The file was replaced: it was read again from its start.</source>
        <translation>Файл заменён: он прочитан заново с начала.</translation>
    </message>
    <message>
        <source>The file was written over: it was read again from its start.</source>
        <translation>Файл перезаписан: он прочитан заново с начала.</translation>
    </message>
    <message>
        <source>Other marks were taken: the file was read again from its start by them.</source>
        <translation>Взяты другие метки: файл прочитан по ним заново с начала.</translation>
    </message>
    <message>
        <source>The file was read again from its start.</source>
        <translation>Файл прочитан заново с начала.</translation>
    </message>
    <message>
        <source>Session %1 has the text shown before.</source>
        <translation>Текст, показанный раньше, — в сессии %1.</translation>
    </message>
</context>
<context>
    <name>sieve::ui::OutputDialog</name>
    <message>
        <source>CR LF</source>
        <translation>CR LF</translation>
    </message>
    <message>
        <source>LF</source>
        <translation>LF</translation>
    </message>
    <message>
        <source>as in the source</source>
        <translation>как в исходном файле</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Вывод</translation>
    </message>
    <message>
        <source>as the source</source>
        <translation>как у исходного файла</translation>
    </message>
    <message>
        <source>One file per session</source>
        <translation>Каждая сессия в свой файл</translation>
    </message>
    <message>
        <source>Line ends:</source>
        <translation>Окончания строк:</translation>
    </message>
    <message>
        <source>Encoding:</source>
        <translation>Кодировка:</translation>
    </message>
    <message>
        <source>Only the sessions found (Ctrl+F)</source>
        <translation>Только найденные сессии (Ctrl+F)</translation>
    </message>
    <message>
        <source>Only the bookmarked sessions</source>
        <translation>Только сессии с закладками</translation>
    </message>
</context>
<context>
    <name>sieve::ui::SessionList</name>
    <message>
        <source>No.</source>
        <translation>№</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Строка</translation>
    </message>
    <message>
        <source>First line</source>
        <translation>Первая строка</translation>
    </message>
    <message>
        <source>Ends at</source>
        <translation>Конец</translation>
    </message>
    <message>
        <source>Lines</source>
        <translation>Строк</translation>
    </message>
    <message>
        <source>Bookmark</source>
        <translation>Закладка</translation>
    </message>
    <message>
        <source>Bookmarked (Ctrl+D)</source>
        <translation>С закладкой (Ctrl+D)</translation>
    </message>
</context>
</TS>
