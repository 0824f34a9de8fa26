# fish completion for antena(1)

complete -c antena -l csv -d 'Print the exact stored values as CSV'
complete -c antena -l mute -d 'No sound'
complete -c antena -l no-color -d 'No colours'
complete -c antena -l ascii -d 'Box drawing, arrows and shading in ASCII'
complete -c antena -l nec -d 'Write a NEC-2 input deck for FREQ'
complete -c antena -l analyze -d 'Simulate each antenna with nec2c'
complete -c antena -l diameter -x -d 'Element diameter in millimetres'
complete -c antena -l pattern -r -F -d 'Write the radiation patterns as SVG'
complete -c antena -l height -x -d 'Also over ground at this height in metres'
complete -c antena -l ground -x -a 'perfect 13,0.005' -d 'The ground: EPS,SIGMA or perfect'
complete -c antena -s h -l help -d 'Show the help and exit'
complete -c antena -s V -l version -d 'Show the version and exit'
