/* The code and constants that every start uses, placed together at the start of the
   program's text and of its constants.

   The kernel maps a program's code some 64 kB at a time around each page it touches, and
   all of it counts in the process's memory. Left in link order, the dialogue's and print
   mode's code lies spread among the analysis, the build sheet and the simulator's runs, and
   nearly the whole binary is mapped at every start; so are the constants around the square
   wave's step table (135 kB, which only an audio device reads). Here the dialogue's code
   comes first, then what print mode and CSV add; the rest of every object (the analysis,
   the rarely taken halves of functions, .text.unlikely) stays in .text behind it, as before,
   and the step table and the C++ run time's number tables stay in .rodata.

   This only adds two output sections to the linker's own script (INSERT): a file named here
   that is not linked, or a new one not named, changes nothing but where its code lies. */
SECTIONS
{
  .text.run_path :
  {
    /* The start, the C++ run time's allocation, threads and static guards. */
    *crt*.o(.text)
    *libstdc++.a:new_op*.o(.text .text.*)
    *libstdc++.a:del_op*.o(.text .text.*)
    *libstdc++.a:guard.o(.text .text.*)
    *libstdc++.a:eh_alloc.o(.text .text.*)
    *libstdc++.a:thread.o(.text .text.*)
    *libstdc++.a:chrono.o(.text .text.*)
    *libstdc++.a:condition_variable.o(.text .text.*)
    *libstdc++.a:system_error.o(.text .text.*)
    *libstdc++.a:memory_resource.o(.text .text.*)

    /* The dialogue: the run time, the program, the editions' shared pieces, the terminal,
       the sound and the command line that chooses them. */
    *main.cpp.o(.text .text._Z* .text.startup .text.startup.* .text.hot .text.hot.*)
    *libantena_console.a:*(.text .text._Z* .text.startup .text.startup.* .text.hot .text.hot.*)
    *libantena_calc.a:*(.text .text._Z* .text.startup .text.startup.* .text.hot .text.hot.*)
    *libantena_portable.a:*(.text .text._Z* .text.startup .text.startup.* .text.hot .text.hot.*)
    *libantena_posix.a:terminal*.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_posix.a:thread_signals.cpp.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_posix.a:sound_choice.cpp.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_posix.a:sdl_audio_sound.cpp.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_posix.a:locale_charset.cpp.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_posix.a:file_reader.cpp.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_posix.a:process_runner.cpp.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_posix.a:standard_*.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_app.a:command_*.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_app.a:settings.cpp.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_app.a:analysis_request.cpp.o(.text .text._Z* .text.startup .text.startup.*)

    /* Print mode and CSV. */
    *libantena_app.a:option_table.cpp.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_app.a:print_*.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_app.a:batch_entries.cpp.o(.text .text._Z* .text.startup .text.startup.*)
    *libantena_app.a:output.cpp.o(.text .text._Z* .text.startup .text.startup.*)
    *libstdc++.a:floating_to_chars.o(.text .text.*)
  }
}
INSERT BEFORE .text;

SECTIONS
{
  /* After the code, on a page of its own: the linker keeps code and constants in segments
     of their own (-z separate-code), and a read-only section that starts a page after the
     code starts the read-only segment, in which the rest of .rodata follows. */
  . = ALIGN(CONSTANT (MAXPAGESIZE));
  .rodata.run_path :
  {
    *crt*.o(.rodata .rodata.*)
    *main.cpp.o(.rodata .rodata.*)
    *libantena_console.a:*(.rodata .rodata.*)
    *libantena_calc.a:*(.rodata .rodata.*)
    *libantena_portable.a:*(EXCLUDE_FILE(*square_wave.cpp.o) .rodata EXCLUDE_FILE(*square_wave.cpp.o) .rodata.*)
    *libantena_posix.a:*(.rodata .rodata.*)
    *libantena_app.a:*(.rodata .rodata.*)
  }
}
INSERT AFTER .fini;
