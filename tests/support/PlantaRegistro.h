/*
 * Holds the plant's rows as one SQL text, to be run on tables that already exist. The rows link in
 * a chain: a pre-label names a line and a product, an order item ties that product to an order,
 * the item's sales order names a destination, and the destination carries the rules for lots,
 * samples and piece control. A scenario is therefore changed at the link that holds its rule, and
 * other products that share the link change with it. Rows are inserted after the ones they refer
 * to, so new ones belong below their parents.
 */
#pragma once
// A compact plant for the per-box processing, loaded after the schema. Every box error the
// processing produces can be caused by one box of it, and product 1001 registers cleanly.
//
// Bound: :USUARIO (the session user). The server clock of the tests is 10/03/2026 10:00:00 and
// the production day starts at 06:00.
//
// Ids that matter:
//   line 1 automated (tipo D: origin P, warehouse 10, factory 7, error pre-labels on);
//   line 2 automated, a second station's line (product 1010 only)
//   line 9 inactive
//   orders 501 (line 1, today, priority 1), 511/512 (product 1009, priorities 2/3),
//   502 (line 2, today, product 1010)
//   products (sequencial = code - 900):
//     1001 plain cut, 15-25 kg, 1-20 pieces, box 0.8 kg + 0.05 kg per piece, domestic market
//     1003 standard weight 10 kg (9.5 to 10.3 accepted)
//     1004 piece control (destination CP), no raw material entered
//     1005 no production order
//     1007 lot separation with first-box sampling (destination A1)
//     1008 lots tied to the order, 10 kg to weigh (destination OP)
//     1009 lots tied to the order, two orders; order 512 has 95 of its 100 kg labelled
//     1010 lot separation without sampling, 500 kg lots idle after 3 h (destination UE)
//   pre-labels: 1000000001.. per scenario (see the inserts)

namespace orvex::test {

// Derived values must stay in step. Four pieces give a tare of 0.8 + 4 x 0.05 = 1 kg, hence 20 kg
// net and 21 gross. Product 1003 accepts 10 - 0.5 to 10 + 0.3 kg inside item limits of 8 to 12, so
// 9 kg breaks just the standard weight. `tempo_parada_lote` is in days: 0.125 is 3 h. Lot 900 has
// `peso_produzido` 95 because its one pre-label weighs 95; `violacoesDaPlanta` reports any
// difference. The recursive inserts give 60 pre-labels each, such as 2000000001 to 2000000060. The
// sequence restarts at 100, clear of the log row inserted with id 1.
inline const char* const kPlantaRegistro = R"SQL(
INSERT INTO orvex_fis.empresa (codigo_empresa, razao_social, sif) VALUES (1, 'Frigorífico Teste', '1234');
INSERT INTO orvex.usuario_empresa (usuario, codigo_empresa) VALUES (:USUARIO, 1);
INSERT INTO orvex.config_orvex (id_config_orvex, utiliza_rendimento) VALUES (1, 0);
INSERT INTO orvex_mat.tipo_movimentacao (codigo_tipo_movimentacao, descricao, codigo_especie) VALUES (1, 'Produção', 'PRD');
INSERT INTO orvex_pcp.parametros (codigo_empresa, producao, hora_inicio_dia, tara_carretilha, tara_gancheira, utiliza_controle_producao) VALUES (1, 1, '2000-01-01 06:00:00', 0, 0, 0);
INSERT INTO orvex_pcp.parametro_numero_etiqueta (codigo_empresa, formato_numero_caixa, imprime_empresa) VALUES (1, '00000000', 0);
INSERT INTO orvex_pcp.parametro_lote (id_parametro_lote, codigo_empresa, numero_lote, operacao, descricao) VALUES (1, 1, 77, 'PR', 'Lote 77');

-- Destinations: MI domestic, CP piece control, UE lots of 500 kg, A1 lots with first-box
-- sampling, OP and O2 lots tied to the order.
INSERT INTO orvex_pec.destino_abate (id_destino_abate, sigla, mercado_interno, tipo_destino, utiliza_controle_peca, data_producao_data_abate, utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote, controle_lote_por_op, utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote, coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote) VALUES (1, 'MI', 1, 'D', 0, 0, 0, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0);
INSERT INTO orvex_pec.destino_abate (id_destino_abate, sigla, mercado_interno, tipo_destino, utiliza_controle_peca, data_producao_data_abate, utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote, controle_lote_por_op, utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote, coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote) VALUES (2, 'CP', 0, 'E', 1, 0, 0, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0);
INSERT INTO orvex_pec.destino_abate (id_destino_abate, sigla, mercado_interno, tipo_destino, utiliza_controle_peca, data_producao_data_abate, utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote, controle_lote_por_op, utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote, coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote) VALUES (3, 'UE', 0, 'E', 0, 0, 1, 500, 'DDMMYY-PPPPPP-SSS', 0.125, 0, 0, 0, 0, 0, 0);
INSERT INTO orvex_pec.destino_abate (id_destino_abate, sigla, mercado_interno, tipo_destino, utiliza_controle_peca, data_producao_data_abate, utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote, controle_lote_por_op, utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote, coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote) VALUES (4, 'A1', 0, 'E', 0, 0, 1, 500, 'DDMMYY-PPPPPP-SSS', 0.125, 0, 1, 1, 0, 0, 0);
INSERT INTO orvex_pec.destino_abate (id_destino_abate, sigla, mercado_interno, tipo_destino, utiliza_controle_peca, data_producao_data_abate, utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote, controle_lote_por_op, utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote, coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote) VALUES (5, 'OP', 0, 'E', 0, 0, 1, 10, 'DDMMYY-PPPPPP-SSS', 1, 1, 0, 0, 0, 0, 0);
INSERT INTO orvex_pec.destino_abate (id_destino_abate, sigla, mercado_interno, tipo_destino, utiliza_controle_peca, data_producao_data_abate, utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote, controle_lote_por_op, utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote, coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote) VALUES (6, 'O2', 0, 'E', 0, 0, 1, 100, 'DDMMYY-PPPPPP-SSS', 1, 1, 0, 0, 0, 0, 0);
INSERT INTO orvex_ven.ordem_venda (id_ordem_venda, codigo_empresa, id_destino_abate) VALUES (9002, 1, 2);
INSERT INTO orvex_ven.ordem_venda (id_ordem_venda, codigo_empresa, id_destino_abate) VALUES (9003, 1, 3);
INSERT INTO orvex_ven.ordem_venda (id_ordem_venda, codigo_empresa, id_destino_abate) VALUES (9004, 1, 4);
INSERT INTO orvex_ven.ordem_venda (id_ordem_venda, codigo_empresa, id_destino_abate) VALUES (9005, 1, 5);
INSERT INTO orvex_ven.ordem_venda (id_ordem_venda, codigo_empresa, id_destino_abate) VALUES (9006, 1, 6);

INSERT INTO orvex_ven.linha (sequencial_linha, descricao, origem) VALUES (1, 'Cortes', 'P');
INSERT INTO orvex_ven.embalagem (id_embalagem, descricao, peso, utiliza_embalagem_plastica, peso_embalagem_plastica) VALUES (1, 'Caixa', 0.8, 0, 0);
INSERT INTO orvex_ven.layout_exp (id_layout_exp, descricao, id_idioma, ativo, novo_layout) VALUES (1, 'Etiqueta de caixa', 14, 1, 1);
INSERT INTO orvex_mat.material (codigo_material, descricao, id_layout_exp, codigo_almoxarifado) VALUES (1, 'Cortes', 1, 10);
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_material, id_grupo, id_embalagem, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, calcula_validade_sobre) VALUES (101, '1001', 'Contra filé', 1, 1, 1, 1, 0, NULL, 0, 0, 4, 0.05, 0, 20, 21, 'DES', 60, 'E');
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_material, id_grupo, id_embalagem, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, calcula_validade_sobre) VALUES (103, '1003', 'Carne moída 10 kg', 1, 1, 1, 1, 1, 'V', 0.5, 0.3, 1, 0, 0, 10, 10.8, 'DES', 365, 'E');
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_material, id_grupo, id_embalagem, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, calcula_validade_sobre) VALUES (104, '1004', 'Costela rastreada', 1, 1, 2, 1, 0, NULL, 0, 0, 4, 0.05, 0, 20, 21, 'DES', 60, 'E');
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_material, id_grupo, id_embalagem, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, calcula_validade_sobre) VALUES (105, '1005', 'Sem ordem', 1, 1, 1, 1, 0, NULL, 0, 0, 4, 0.05, 0, 20, 21, 'DES', 60, 'E');
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_material, id_grupo, id_embalagem, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, calcula_validade_sobre) VALUES (107, '1007', 'Lote com amostra', 1, 1, 1, 1, 0, NULL, 0, 0, 4, 0.05, 0, 20, 21, 'DES', 60, 'E');
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_material, id_grupo, id_embalagem, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, calcula_validade_sobre) VALUES (108, '1008', 'Lote por OP', 1, 1, 1, 1, 0, NULL, 0, 0, 4, 0.05, 0, 20, 21, 'DES', 60, 'E');
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_material, id_grupo, id_embalagem, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, calcula_validade_sobre) VALUES (109, '1009', 'Duas OPs', 1, 1, 1, 1, 0, NULL, 0, 0, 4, 0.05, 0, 20, 21, 'DES', 60, 'E');
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_material, id_grupo, id_embalagem, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, calcula_validade_sobre) VALUES (110, '1010', 'Lote UE', 1, 1, 1, 1, 0, NULL, 0, 0, 4, 0.05, 0, 20, 21, 'DES', 60, 'E');

INSERT INTO orvex_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao, tipo_processo, codigo_fabrica, utiliza_esteira_automatizada, fornecedor_esteira_automat, imprime_etiqueta_erro, desativar_controle_pc_produz, permite_selecionar_op) VALUES (1, 1, 'Linha 1', 1, 10, 'D', '7', 1, 'Serial', 1, 0, 0);
INSERT INTO orvex_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao, tipo_processo, codigo_fabrica, utiliza_esteira_automatizada, fornecedor_esteira_automat, imprime_etiqueta_erro, desativar_controle_pc_produz, permite_selecionar_op) VALUES (9, 1, 'Linha parada', 0, 10, 'D', '9', 1, 'Serial', 1, 0, 0);
INSERT INTO orvex_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao, tipo_processo, codigo_fabrica, utiliza_esteira_automatizada, fornecedor_esteira_automat, imprime_etiqueta_erro, desativar_controle_pc_produz, permite_selecionar_op) VALUES (2, 1, 'Linha 2', 1, 10, 'D', '8', 1, 'Serial', 0, 0, 0);
INSERT INTO orvex_pcp.usuario_linha_producao (usuario, id_linha_producao) VALUES (:USUARIO, 1);
INSERT INTO orvex_pcp.usuario_linha_producao (usuario, id_linha_producao) VALUES (:USUARIO, 2);
INSERT INTO orvex_pcp.usuario_linha_producao (usuario, id_linha_producao) VALUES (:USUARIO, 9);

INSERT INTO orvex_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao, situacao, prioridade, origem, operacao) VALUES (501, 1, 1, 'OP 501', '2026-03-10 00:00:00', 'A', 1, 'P', 'P');
INSERT INTO orvex_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao, situacao, prioridade, origem, operacao) VALUES (502, 1, 2, 'OP 502', '2026-03-10 00:00:00', 'A', 1, 'P', 'P');
INSERT INTO orvex_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao, situacao, prioridade, origem, operacao) VALUES (511, 1, 1, 'OP 511', '2026-03-10 00:00:00', 'A', 2, 'P', 'P');
INSERT INTO orvex_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao, situacao, prioridade, origem, operacao) VALUES (512, 1, 1, 'OP 512', '2026-03-10 00:00:00', 'A', 3, 'P', 'P');
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_parametro_lote, sexo) VALUES (5011, 501, 101, 'A', 1, NULL, 5000, 0, 'P', 1, 20, 15, 25, 1, 'M');
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_parametro_lote, sexo) VALUES (5013, 501, 103, 'A', 2, NULL, 5000, 0, 'P', 1, 20, 8, 12, NULL, NULL);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_parametro_lote, sexo) VALUES (5014, 501, 104, 'A', 3, 9002, 5000, 0, 'P', 1, 20, 15, 25, NULL, NULL);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_parametro_lote, sexo) VALUES (5017, 501, 107, 'A', 4, 9004, 5000, 0, 'P', 1, 20, 15, 25, NULL, NULL);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_parametro_lote, sexo) VALUES (5018, 501, 108, 'A', 5, 9005, 10, 0, 'P', 1, 20, 15, 25, NULL, NULL);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_parametro_lote, sexo) VALUES (5019, 511, 109, 'A', 1, 9006, 1000, 0, 'P', 1, 20, 15, 25, NULL, NULL);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_parametro_lote, sexo) VALUES (5029, 512, 109, 'A', 1, 9006, 1000, 0, 'P', 1, 20, 15, 25, NULL, NULL);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_parametro_lote, sexo) VALUES (5010, 501, 110, 'A', 6, 9003, 100000, 0, 'P', 1, 20, 15, 25, NULL, NULL);

INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_parametro_lote, sexo) VALUES (5020, 502, 110, 'A', 1, 9003, 100000, 0, 'P', 1, 20, 15, 25, NULL, NULL);

-- Every order item prints the box label layout 1.
UPDATE orvex_pcp.item_tabela_pcp SET id_layout_exp = 1;

-- Order 512 already labelled 95 kg of product 1009 in a lot of the day.
INSERT INTO orvex_pcp.lote_separacao (id_lote_separacao, codigo_empresa, data_lote, sequencial_produto, sequencia_lote, peso_limite_lote, peso_produzido, total_amostras, situacao) VALUES (900, 1, '2026-03-10 00:00:00', 109, 1, 100, 95, 0, 'A');
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, id_tabela_pcp, amostra, amostra_automatica, ultima_etiqueta_lote, peso_liquido, id_lote_separacao, sequencia_etiqueta, data_criacao) VALUES (1900000001, 1, 109, 512, 'N', 0, 0, 95, 900, 1, '2026-03-10 09:00:00');

-- Pre-labels: 10000000xx for the scenarios, 20000000xx for lot separation (product 1010),
-- 30000000xx line 1 product 1001 for repeated boxes, 40000000xx line 2 product 1010.
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000001, 1, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000002, 1, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000003, 1, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000004, 1, 104, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000005, 1, 105, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000006, 1, 101, 'S', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000007, 1, 107, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000008, 1, 108, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000009, 1, 109, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000010, 9, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000011, 1, 101, 'N', 0, 0);
-- 1000000012: a sample not yet collected, on the inactive line.
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000012, 9, 101, 'S', 0, 0);
-- 1000000011 was registered before: its log row carries a lot entry.
INSERT INTO orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_criacao, mensagem_erro) VALUES (1, 1, 1000000011, 7, '2026-03-10 08:00:00', 'Gerado Lote Entrada');

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote)
SELECT 2000000000 + i, 1, 110, 'N', 0, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote)
SELECT 3000000000 + i, 1, 101, 'N', 0, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote)
SELECT 4000000000 + i, 2, 110, 'N', 0, 0 FROM n;

ALTER SEQUENCE orvex_pcp.sq_producao_automatica RESTART WITH 100;
)SQL";

}  // namespace orvex::test
