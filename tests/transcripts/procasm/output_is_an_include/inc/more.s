dos: data 2
