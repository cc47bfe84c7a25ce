# fish completion for qqlookup: its commands, their options and the values they take.
complete -c qqlookup -f
complete -c qqlookup -n __fish_use_subcommand -a status -d 'ask whether numbers are online'
complete -c qqlookup -n __fish_use_subcommand -a watch -d 'ask again and again and tell the changes'
complete -c qqlookup -n __fish_use_subcommand -a show -d 'save the QQ Show picture of a number as PNG'
complete -c qqlookup -n __fish_use_subcommand -s h -l help -d 'print the help'
complete -c qqlookup -n __fish_use_subcommand -l version -d 'print the version'
complete -c qqlookup -n '__fish_seen_subcommand_from status watch' -s j -l jobs -x -a '1 4 8 16 32 64 128 256' -d 'numbers asked at a time'
complete -c qqlookup -n '__fish_seen_subcommand_from watch' -l every -x -a '10 30 60 300 600' -d 'seconds between two rounds'
complete -c qqlookup -n '__fish_seen_subcommand_from watch' -l notify -d 'show a desktop notification for each change'
complete -c qqlookup -n '__fish_seen_subcommand_from show' -s o -r -F -d 'where the PNG goes (- for standard output)'
complete -c qqlookup -n '__fish_seen_subcommand_from status watch show' -s h -l help -d 'print the help of the command'
