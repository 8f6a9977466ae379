IFNDEF TABLA
ERROR falta la tabla ; ponga -D TABLA
ENDIF
