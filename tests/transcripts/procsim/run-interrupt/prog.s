; a loop that never ends: only the keyboard interrupt stops E
inicio: br inicio
