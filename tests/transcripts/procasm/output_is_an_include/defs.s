uno: data 1
