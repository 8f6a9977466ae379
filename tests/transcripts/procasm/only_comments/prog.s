; nada

   ; mas nada
